#pragma once
// The process's address space, for the rule that keeps room for the game's own work.
#include <cstdint>

namespace platform {

struct AddressSpace {
  std::uint64_t total;  // the user part, larger for a game linked large-address-aware
  std::uint64_t free;
  std::uint64_t largestFree;  // the largest free block; 0 when not asked for
};

// Free space at once; the largest free block only when asked, since that walks the whole
// address space.
AddressSpace addressSpace(bool largestBlock) noexcept;

}  // namespace platform
