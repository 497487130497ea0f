// Calls one export of a ddraw.dll and prints what it gave: the drop-in's tests run it once on
// the drop-in and once on the system's ddraw.dll and compare. Objects are told by the file
// of the module their methods lie in. A routine that raises (Wine's stubs do) prints the
// exception and the names it carries.
//
//   texlift_dropin_exports_child DDRAW_DLL|system EXPORT [ARGUMENT_BYTES]
//
// An export this program has no particular call for is called with ARGUMENT_BYTES of zeros,
// and prints what it gave and how many bytes of arguments it took off the stack.
#include <windows.h>
#include <ddraw.h>
#include <shlwapi.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

std::string out;

void say(const std::string& text) { out += text + "\n"; }

std::string hex(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lx", value);
  return text;
}

std::string moduleOf(const void* address) {
  HMODULE module = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     static_cast<LPCSTR>(address), &module);
  char path[MAX_PATH] = {};
  GetModuleFileNameA(module, path, sizeof path);
  return path;
}

// "result 0x...; object in FILE", or no object. The call is made first, then object read.
template <class Call>
void sayMade(const char* what, void*& object, Call call) {
  object = nullptr;
  const HRESULT result = call();
  say(std::string(what) + " result " + hex(static_cast<unsigned long>(result)) +
      (object != nullptr ? "; object in " + moduleOf((*static_cast<void***>(object))[0]) : ""));
  if (object != nullptr) static_cast<IUnknown*>(object)->Release();
  object = nullptr;
}

struct Call {
  unsigned long result;
  unsigned long popped;  // bytes of arguments the routine took off the stack
};

// Calls routine with `count` zero arguments.
Call callWithZeros(void* routine, unsigned long count) {
  unsigned long result, before, after;
  asm volatile(
      "movl %%esp, %%esi\n\t"
      "1: testl %%ecx, %%ecx\n\t"
      "jz 2f\n\t"
      "pushl $0\n\t"
      "decl %%ecx\n\t"
      "jmp 1b\n\t"
      "2: movl %%esp, %%edi\n\t"
      "call *%%ebx\n\t"
      "movl %%esp, %%edx\n\t"
      "movl %%esi, %%esp\n\t"
      : "=a"(result), "=d"(after), "=D"(before), "+c"(count)
      : "b"(routine)
      : "esi", "memory", "cc");
  return {result, after - before};
}

BOOL WINAPI enumerated(GUID* guid, LPSTR description, LPSTR name, LPVOID context) {
  *static_cast<std::string*>(context) +=
      std::string(guid ? "guid " : "no guid ") + description + " / " + name + "; ";
  return TRUE;
}
BOOL WINAPI enumeratedW(GUID* guid, LPWSTR description, LPWSTR, LPVOID context) {
  *static_cast<std::string*>(context) +=
      std::string(guid ? "guid " : "no guid ") + std::to_string(lstrlenW(description)) + "; ";
  return TRUE;
}
BOOL WINAPI enumeratedEx(GUID* guid, LPSTR description, LPSTR name, LPVOID context, HMONITOR) {
  return enumerated(guid, description, name, context);
}
BOOL WINAPI enumeratedExW(GUID* guid, LPWSTR description, LPWSTR name, LPVOID context, HMONITOR) {
  return enumeratedW(guid, description, name, context);
}

// What raised: Wine's stubs name their DLL and routine.
LONG WINAPI raised(EXCEPTION_POINTERS* exception) {
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  say("raised " + hex(record.ExceptionCode));
  if (record.ExceptionCode == 0x80000100 && record.NumberParameters >= 2) {
    say(std::string("stub ") + reinterpret_cast<const char*>(record.ExceptionInformation[0]) +
        " " + reinterpret_cast<const char*>(record.ExceptionInformation[1]));
  }
  std::fputs(out.c_str(), stdout);
  std::fflush(stdout);
  ExitProcess(0);
}

// Registration goes to a key of the test's own, not to the prefix's classes, and is gone
// afterwards.
class RegisteredAside {
 public:
  RegisteredAside() {
    RegCreateKeyExA(HKEY_CURRENT_USER, key_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                    &aside_, nullptr);
    RegOverridePredefKey(HKEY_CLASSES_ROOT, aside_);
  }
  ~RegisteredAside() {
    RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
    RegCloseKey(aside_);
    SHDeleteKeyA(HKEY_CURRENT_USER, key_.c_str());
  }

 private:
  std::string key_ = "Software\\texlift-tests\\classes-" + std::to_string(GetCurrentProcessId());
  HKEY aside_ = nullptr;
};

void call(HMODULE ddraw, const std::string& name, unsigned long argumentBytes) {
  void* const routine = reinterpret_cast<void*>(GetProcAddress(ddraw, name.c_str()));
  if (routine == nullptr) {
    say("absent");
    return;
  }
  using Create = HRESULT(WINAPI*)(GUID*, void**, IUnknown*);
  using CreateEx = HRESULT(WINAPI*)(GUID*, void**, REFIID, IUnknown*);
  using CreateClipper = HRESULT(WINAPI*)(DWORD, void**, IUnknown*);
  using Enumerate = HRESULT(WINAPI*)(void*, void*);
  using EnumerateEx = HRESULT(WINAPI*)(void*, void*, DWORD);
  using GetClassObject = HRESULT(WINAPI*)(REFCLSID, REFIID, void**);
  using SurfaceFromDC = HRESULT(WINAPI*)(HDC, void**, HDC*);
  void* object = nullptr;
  if (name == "DirectDrawCreate") {
    const auto create = reinterpret_cast<Create>(routine);
    sayMade("made", object, [&] { return create(nullptr, &object, nullptr); });
    GUID unknown = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    sayMade("unknown driver", object, [&] { return create(&unknown, &object, nullptr); });
  } else if (name == "DirectDrawCreateEx") {
    const auto create = reinterpret_cast<CreateEx>(routine);
    sayMade("made", object, [&] { return create(nullptr, &object, IID_IDirectDraw7, nullptr); });
    sayMade("wrong interface", object,
            [&] { return create(nullptr, &object, IID_IDirectDraw, nullptr); });
  } else if (name == "DirectDrawCreateClipper") {
    const auto create = reinterpret_cast<CreateClipper>(routine);
    sayMade("made", object, [&] { return create(0, &object, nullptr); });
  } else if (name == "DirectDrawEnumerateA" || name == "DirectDrawEnumerateW") {
    std::string found;
    const bool wide = name.back() == 'W';
    const HRESULT result = reinterpret_cast<Enumerate>(routine)(
        wide ? reinterpret_cast<void*>(&enumeratedW) : reinterpret_cast<void*>(&enumerated), &found);
    say("result " + hex(static_cast<unsigned long>(result)) + ": " + found);
  } else if (name == "DirectDrawEnumerateExA" || name == "DirectDrawEnumerateExW") {
    std::string found;
    const bool wide = name.back() == 'W';
    const HRESULT result = reinterpret_cast<EnumerateEx>(routine)(
        wide ? reinterpret_cast<void*>(&enumeratedExW) : reinterpret_cast<void*>(&enumeratedEx),
        &found, DDENUM_ATTACHEDSECONDARYDEVICES);
    say("result " + hex(static_cast<unsigned long>(result)) + ": " + found);
  } else if (name == "DllGetClassObject") {
    const auto get = reinterpret_cast<GetClassObject>(routine);
    sayMade("factory", object, [&] { return get(CLSID_DirectDraw, IID_IClassFactory, &object); });
    sayMade("unknown class", object,
            [&] { return get(IID_IDirectDraw, IID_IClassFactory, &object); });
  } else if (name == "GetSurfaceFromDC") {
    HDC dc = CreateCompatibleDC(nullptr);
    HDC device = nullptr;
    const HRESULT result = reinterpret_cast<SurfaceFromDC>(routine)(dc, &object, &device);
    say("result " + hex(static_cast<unsigned long>(result)));
    DeleteDC(dc);
  } else {
    const bool registers = name == "DllRegisterServer" || name == "DllUnregisterServer";
    std::optional<RegisteredAside> aside;
    if (registers) aside.emplace();
    const Call made = callWithZeros(routine, argumentBytes / 4);
    aside.reset();
    say("result " + hex(made.result) + " popped " + std::to_string(made.popped));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fputs("usage: texlift_dropin_exports_child DDRAW_DLL|system EXPORT [ARGUMENT_BYTES]\n",
               stderr);
    return 2;
  }
  std::string path = argv[1];
  if (path == "system") {
    char folder[MAX_PATH];
    GetSystemDirectoryA(folder, MAX_PATH);
    path = std::string(folder) + "\\ddraw.dll";
  }
  const HMODULE ddraw = LoadLibraryA(path.c_str());
  if (ddraw == nullptr) {
    std::printf("cannot load %s\n", path.c_str());
    return 3;
  }
  SetUnhandledExceptionFilter(&raised);
  call(ddraw, argv[2], argc == 4 ? std::strtoul(argv[3], nullptr, 10) : 0);
  std::fputs(out.c_str(), stdout);
  return 0;
}
