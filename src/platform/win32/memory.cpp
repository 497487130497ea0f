#include <windows.h>

#include "platform/memory.h"

namespace platform {

AddressSpace addressSpace(bool largestBlock) noexcept {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return {};
  AddressSpace space{status.ullTotalVirtual, status.ullAvailVirtual, 0};
  if (!largestBlock) return space;
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  auto* at = static_cast<const char*>(system.lpMinimumApplicationAddress);
  const auto* end = static_cast<const char*>(system.lpMaximumApplicationAddress);
  MEMORY_BASIC_INFORMATION region{};
  while (at < end && VirtualQuery(at, &region, sizeof region) == sizeof region) {
    if (region.State == MEM_FREE && region.RegionSize > space.largestFree) {
      space.largestFree = region.RegionSize;
    }
    at = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
  }
  return space;
}

}  // namespace platform
