#include <windows.h>

#include "platform/loader.h"

namespace platform {

void* loadedModule(const char* name) { return reinterpret_cast<void*>(GetModuleHandleA(name)); }

void disableThreadNotifications(void* instance) {
  DisableThreadLibraryCalls(static_cast<HMODULE>(instance));
}

}  // namespace platform
