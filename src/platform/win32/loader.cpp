#include <windows.h>

#include "platform/loader.h"

namespace platform {

void* loadedModule(const char* name) { return reinterpret_cast<void*>(GetModuleHandleA(name)); }

void* exportedRoutine(void* module, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}

std::size_t readableBytes(const void* address, std::size_t size) {
  constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                              PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  const auto* at = static_cast<const unsigned char*>(address);
  std::size_t counted = 0;
  while (counted < size) {
    MEMORY_BASIC_INFORMATION region;
    if (VirtualQuery(at + counted, &region, sizeof region) == 0) break;
    if (region.State != MEM_COMMIT || (region.Protect & kReadable) == 0 ||
        (region.Protect & PAGE_GUARD) != 0) {
      break;
    }
    const auto* end = static_cast<const unsigned char*>(region.BaseAddress) + region.RegionSize;
    counted = static_cast<std::size_t>(end - at);
  }
  return counted < size ? counted : size;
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
