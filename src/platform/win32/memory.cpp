#include <windows.h>

#include "platform/memory.h"

namespace platform {
namespace {

// Wine keeps most of a 32-bit process's address space reserved for itself and takes new
// allocations from there, and its GlobalMemoryStatusEx says the space is free whatever is
// used; so under Wine a reservation that nothing has committed into counts as free.
bool underWine() {
  const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace

AddressSpace addressSpace() noexcept {
  static const bool wine = underWine();
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  auto* at = static_cast<const char*>(system.lpMinimumApplicationAddress);
  const auto* end = static_cast<const char*>(system.lpMaximumApplicationAddress);
  AddressSpace space{0, 0};
  MEMORY_BASIC_INFORMATION region{};
  while (at < end && VirtualQuery(at, &region, sizeof region) == sizeof region) {
    const bool usable = region.State == MEM_FREE ||
                        (wine && region.State == MEM_RESERVE &&
                         region.AllocationBase == region.BaseAddress);
    if (usable) {
      space.free += region.RegionSize;
      if (region.RegionSize > space.largestFree) space.largestFree = region.RegionSize;
    }
    at = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
  }
  return space;
}

std::uint64_t availableMemory() noexcept {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  return GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
}

}  // namespace platform
