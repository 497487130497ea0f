#include "dropin/real_directdraw.h"

#include "dropin/texlift_log.h"
#include "module/dropin_notes.h"
#include "module/road_in.h"
#include "platform/in_folder_of.h"
#include "platform/texlift_names.h"

namespace dropin {

HMODULE self = nullptr;

namespace {

enum : LONG { kNotYet, kBringingIn, kBroughtIn };
LONG stage = kNotYet;
DWORD bringingThread = 0;
HMODULE real = nullptr;
wchar_t missingTexlift[MAX_PATH];  // where texlift.dll was looked for, when it did not load
DWORD missingError = 0;

// path = the folder of the drop-in, then name; false when it does not fit.
bool besideDropIn(const wchar_t* name, wchar_t (&path)[MAX_PATH]) {
  wchar_t own[MAX_PATH];
  const DWORD length = GetModuleFileNameW(self, own, MAX_PATH);
  return length != 0 && length < MAX_PATH && platform::inFolderOf(own, name, path, MAX_PATH);
}

// A copy of the drop-in, under any name, would lead every call back into the drop-in.
bool isDropIn(HMODULE module) {
  return module == self || GetProcAddress(module, "texliftDropIn") != nullptr;
}

bool underWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The file version from the module's own version resource, as "a.b.c.d"; false without one.
bool addVersion(Line& line, HMODULE module) {
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));
  const HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const auto* bytes = loaded != nullptr ? static_cast<const unsigned char*>(LockResource(loaded))
                                        : nullptr;
  if (bytes == nullptr) return false;
  const DWORD size = SizeofResource(module, found);
  // VS_FIXEDFILEINFO starts with its signature, on a 4-byte boundary.
  for (DWORD at = 0; at + sizeof(VS_FIXEDFILEINFO) <= size; at += 4) {
    const auto* info = reinterpret_cast<const VS_FIXEDFILEINFO*>(bytes + at);
    if (info->dwSignature != 0xFEEF04BD) continue;
    line.addNumber(HIWORD(info->dwFileVersionMS)).add(L".")
        .addNumber(LOWORD(info->dwFileVersionMS)).add(L".")
        .addNumber(HIWORD(info->dwFileVersionLS)).add(L".")
        .addNumber(LOWORD(info->dwFileVersionLS));
    return true;
  }
  return false;
}

// The DirectDraw at path, or null with a note that says why, beginning with what.
HMODULE loadOther(const wchar_t* what, const wchar_t* path, const wchar_t* otherwise) {
  Line line;
  line.add(what).add(L" ").add(path);
  const HMODULE module = LoadLibraryW(path);
  if (module == nullptr) {
    line.add(L" cannot be loaded (error ").addNumber(GetLastError()).add(L")");
  } else if (isDropIn(module)) {
    FreeLibrary(module);
    line.add(L" is texlift's drop-in itself, which would lead every call back into it");
  } else if (GetProcAddress(module, "DirectDrawCreate") == nullptr) {
    FreeLibrary(module);
    line.add(L" is no DirectDraw: it exports no DirectDrawCreate");
  } else {
    return module;
  }
  note(line.add(otherwise));
  return nullptr;
}

HMODULE loadReal() {
  wchar_t path[MAX_PATH];
  if (besideDropIn(L"ddraw.chain.dll", path) &&
      GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES) {
    if (const HMODULE chained = loadOther(L"ddraw.chain.dll:", path,
                                          L", so the system's DirectDraw is taken instead")) {
      Line line;
      line.add(L"ddraw.chain.dll: ").add(path).add(L", version ");
      if (!addVersion(line, chained)) line.add(L"unknown (it has no version resource)");
      note(line.add(L", chained under the drop-in as the real DirectDraw"));
      return chained;
    }
  }
  const UINT length = GetSystemDirectoryW(path, MAX_PATH);
  if (length == 0 || length + sizeof "\\ddraw.dll" > MAX_PATH) return nullptr;
  lstrcatW(path, L"\\ddraw.dll");
  const HMODULE system = loadOther(
      L"ddraw.dll: the system's DirectDraw,", path,
      underWine() ? L", so the game gets no DirectDraw; under Wine, start the game with "
                    L"WINEDLLOVERRIDES=ddraw=n,b (n: the drop-in beside the game, b: Wine's "
                    L"own DirectDraw behind it)"
                  : L", so the game gets no DirectDraw");
  return system;
}

// Before the real DirectDraw is there, so that texlift's own start-up, which looks for a
// ddraw.dll already loaded, finds only the drop-in and leaves the installation to us.
HMODULE loadTexlift() {
  // One a launcher put in, the dump build of texlift-launch --dump among them: a texlift.dll
  // beside us would be a second module, which installs nothing.
  for (const wchar_t* module : texlift_names::kModuleFilesWide) {
    if (const HMODULE loaded = GetModuleHandleW(module)) return loaded;
  }
  wchar_t path[MAX_PATH];
  if (!besideDropIn(texlift_names::kModuleFilesWide[0], path)) return nullptr;
  SetEnvironmentVariableW(TEXLIFT_ROAD_VARIABLE, L"drop-in");
  const HMODULE loaded = LoadLibraryW(path);
  const DWORD error = loaded == nullptr ? GetLastError() : 0;
  SetEnvironmentVariableW(TEXLIFT_ROAD_VARIABLE, nullptr);
  // The game plays with its own textures; the log says why, once the real DirectDraw's
  // notes are in.
  if (loaded == nullptr) {
    lstrcpyW(missingTexlift, path);
    missingError = GetFileAttributesW(path) == INVALID_FILE_ATTRIBUTES ? 0 : error;
  }
  return loaded;
}

using InstallOn = BOOL (*)(void* ddraw);

}  // namespace

HMODULE realDirectDraw() {
  if (InterlockedCompareExchange(&stage, kBringingIn, kNotYet) == kNotYet) {
    __atomic_store_n(&bringingThread, GetCurrentThreadId(), __ATOMIC_RELAXED);
    const HMODULE texlift = loadTexlift();
    const HMODULE found = loadReal();
    if (texlift != nullptr) {
      // Told even when there is no real DirectDraw, so that texlift's log has the notes.
      const auto installOn = reinterpret_cast<InstallOn>(
          reinterpret_cast<void*>(GetProcAddress(texlift, TEXLIFT_INSTALL_EXPORT)));
      SetEnvironmentVariableW(TEXLIFT_NOTES_VARIABLE, notes());
      if (installOn != nullptr) installOn(found);
      SetEnvironmentVariableW(TEXLIFT_NOTES_VARIABLE, nullptr);
    } else if (missingTexlift[0] != L'\0') {
      logWithoutTexlift(missingTexlift, missingError);
    }
    real = found;
    InterlockedExchange(&stage, kBroughtIn);
    return found;
  }
  while (__atomic_load_n(&stage, __ATOMIC_ACQUIRE) != kBroughtIn) {
    // A chained wrapper's start-up may call back into the drop-in on this thread.
    if (__atomic_load_n(&bringingThread, __ATOMIC_RELAXED) == GetCurrentThreadId()) return nullptr;
    Sleep(1);
  }
  return real;
}

}  // namespace dropin

// The resolver of exports.S: where the export's slot leads from now on.
struct ExportEntry {
  const char* name;
  void** slot;
  void* missing;
};

extern "C" void* dropinResolve(const ExportEntry* entry) {
  const HMODULE real = dropin::realDirectDraw();
  if (real == nullptr) return entry->missing;  // the slot stays, so a later call tries again
  void* routine = reinterpret_cast<void*>(GetProcAddress(real, entry->name));
  if (routine == nullptr) routine = entry->missing;
  __atomic_store_n(entry->slot, routine, __ATOMIC_RELEASE);
  return routine;
}

// The drop-in's mark, which texlift looks for: the real DirectDraw once brought in, else
// null. Never brings it in.
extern "C" __declspec(dllexport) HMODULE WINAPI texliftDropIn() {
  return __atomic_load_n(&dropin::stage, __ATOMIC_ACQUIRE) == dropin::kBroughtIn
             ? dropin::real
             : nullptr;
}
