#include "replace/address_reserve.h"

#include "platform/memory.h"

bool roomToEnlarge(std::uint64_t extraBytes, std::uint64_t promised) noexcept {
  const platform::AddressSpace space = platform::addressSpace(false);
  const std::uint64_t needed = extraBytes + promised + kAddressReserve;
  if (space.free < needed) return false;
  if (space.free - extraBytes - promised >= kLookAtBlocksBelow) return true;
  return platform::addressSpace(true).largestFree >= kLargestBlockKept;
}
