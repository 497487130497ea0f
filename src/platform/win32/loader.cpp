#include <windows.h>
#include <winternl.h>

#include <cstdio>

#include "platform/loader.h"

namespace platform {

// GetModuleHandleA adds no reference, so the result must not be freed.
void* loadedModule(const char* name) { return reinterpret_cast<void*>(GetModuleHandleA(name)); }

void* mainModule() { return reinterpret_cast<void*>(GetModuleHandleA(nullptr)); }

void* exportedRoutine(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

bool firstTexliftInProcess() {
  // A name of this process's own, held until the process ends.
  static const bool first = [] {
    char name[64];
    std::snprintf(name, sizeof name, "Local\\texlift-module-%lu", GetCurrentProcessId());
    const HANDLE claim = CreateMutexA(nullptr, FALSE, name);
    return claim == nullptr || GetLastError() != ERROR_ALREADY_EXISTS;
  }();
  return first;
}

void disableThreadNotifications(void* instance) {
  DisableThreadLibraryCalls(static_cast<HMODULE>(instance));
}

void pinModule(const void* address) {
  HMODULE self = nullptr;
  // FROM_ADDRESS makes the second argument an address inside the module instead of a name.
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     static_cast<LPCSTR>(address), &self);
}

namespace {

// The data of ntdll's module notifications, as documented for LdrRegisterDllNotification:
// the same for a load and an unload. Kept here, as no header of the tool chain has it.
struct NotificationData {
  ULONG flags;
  const UNICODE_STRING* fullName;
  const UNICODE_STRING* baseName;
  void* base;
  ULONG size;
};
constexpr ULONG kLoaded = 1;
using Notification = VOID(CALLBACK*)(ULONG reason, const NotificationData* data, void* context);
using RegisterNotification = LONG(NTAPI*)(ULONG flags, Notification notification,
                                          void* context, void** cookie);

void (*watcher)(const ModuleEvent& event) = nullptr;

VOID CALLBACK moduleNotification(ULONG reason, const NotificationData* data, void*) {
  if (data == nullptr) return;
  char name[64] = {};
  const UNICODE_STRING* given = data->baseName;
  const std::size_t length = given != nullptr && given->Buffer != nullptr
                                 ? given->Length / sizeof(WCHAR) : 0;
  for (std::size_t i = 0; i < length && i + 1 < sizeof name; ++i) {
    const WCHAR c = given->Buffer[i];
    name[i] = c >= L'A' && c <= L'Z' ? static_cast<char>(c - L'A' + 'a')
              : c > 0 && c < 0x80   ? static_cast<char>(c)
                                    : '?';
  }
  watcher({reason == kLoaded, data->base, data->size, name});
}

}  // namespace

bool watchModules(void (*notify)(const ModuleEvent& event)) {
  // Found, not imported: Windows XP's ntdll has no such routine.
  const auto registerNotification = reinterpret_cast<RegisterNotification>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"),
                                             "LdrRegisterDllNotification")));
  if (watcher != nullptr) return watcher == notify;
  if (registerNotification == nullptr) return false;
  watcher = notify;
  void* cookie = nullptr;
  if (registerNotification(0, &moduleNotification, nullptr, &cookie) == 0) return true;
  watcher = nullptr;
  return false;
}

}  // namespace platform
