#include "dropin/real_directdraw.h"

#include "dropin/texlift_log.h"

namespace dropin {

HMODULE self = nullptr;

namespace {

enum : LONG { kNotYet, kBringingIn, kBroughtIn };
LONG stage = kNotYet;
DWORD bringingThread = 0;
HMODULE real = nullptr;

// path = the folder of the drop-in, then name; false when it does not fit.
bool besideDropIn(const char* name, char (&path)[MAX_PATH]) {
  DWORD length = GetModuleFileNameA(self, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return false;
  while (length > 0 && path[length - 1] != '\\' && path[length - 1] != '/') --length;
  path[length] = '\0';
  if (length + lstrlenA(name) >= MAX_PATH) return false;
  lstrcatA(path, name);
  return true;
}

// A copy of the drop-in, under any name, would lead every call back into the drop-in.
bool isDropIn(HMODULE module) {
  return module == self || GetProcAddress(module, "texliftDropIn") != nullptr;
}

HMODULE loadOther(const char* path) {
  const HMODULE module = LoadLibraryA(path);
  if (module == nullptr || !isDropIn(module)) return module;
  FreeLibrary(module);
  return nullptr;
}

HMODULE loadReal() {
  char path[MAX_PATH];
  if (besideDropIn("ddraw.chain.dll", path) &&
      GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
    if (const HMODULE chained = loadOther(path)) return chained;
  }
  const UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length + sizeof "\\ddraw.dll" > MAX_PATH) return nullptr;
  lstrcatA(path, "\\ddraw.dll");
  return loadOther(path);
}

// Before the real DirectDraw is there, so that texlift's own start-up, which looks for a
// ddraw.dll already loaded, finds only the drop-in and leaves the installation to us.
HMODULE loadTexlift() {
  if (const HMODULE loaded = GetModuleHandleA("texlift.dll")) return loaded;
  // texlift-launch --dump put the dump build in; a texlift.dll beside us would be a second
  // module, which installs nothing.
  if (const HMODULE dump = GetModuleHandleA("texlift-dump.dll")) return dump;
  char path[MAX_PATH];
  if (!besideDropIn("texlift.dll", path)) return nullptr;
  const HMODULE loaded = LoadLibraryA(path);
  // The game plays with its own textures; the log says why.
  if (loaded == nullptr) {
    const DWORD error = GetLastError();
    wchar_t named[MAX_PATH];
    const DWORD length = GetModuleFileNameW(self, named, MAX_PATH);
    DWORD folder = length < MAX_PATH ? length : 0;
    while (folder > 0 && named[folder - 1] != L'\\' && named[folder - 1] != L'/') --folder;
    named[folder] = L'\0';
    if (folder + sizeof "texlift.dll" <= MAX_PATH) lstrcatW(named, L"texlift.dll");
    logWithoutTexlift(named, GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES ? 0 : error);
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
    if (texlift != nullptr && found != nullptr) {
      const auto installOn = reinterpret_cast<InstallOn>(
          reinterpret_cast<void*>(GetProcAddress(texlift, "texliftInstallOn")));
      if (installOn != nullptr) installOn(found);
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
