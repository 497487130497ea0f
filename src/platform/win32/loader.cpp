/*
 * Wraps the Windows module calls, with handles passed as void pointers.
 */
#include <windows.h>

#include "platform/loader.h"

namespace platform {

// GetModuleHandleA adds no reference, so the result must not be freed.
void* loadedModule(const char* name) { return reinterpret_cast<void*>(GetModuleHandleA(name)); }

void* mainModule() { return reinterpret_cast<void*>(GetModuleHandleA(nullptr)); }

void* exportedRoutine(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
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

}  // namespace platform
