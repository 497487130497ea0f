#include <windows.h>

#include <cstdio>

#include "platform/loader.h"

namespace platform {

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
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                     static_cast<LPCSTR>(address), &self);
}

}  // namespace platform
