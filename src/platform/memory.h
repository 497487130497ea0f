#pragma once
// The process's address space, for the rule that keeps room for the game's own work.
#include <cstdint>

namespace platform {

struct AddressSpace {
  std::uint64_t free;
  std::uint64_t largestFree;  // the largest free block
};

// Walks the whole address space: a few milliseconds once a game has made thousands of
// allocations, so not for every call.
AddressSpace addressSpace() noexcept;

// The machine's physical memory not in use now, files' cache aside: what reading ahead may
// fill without pushing out anyone's pages.
std::uint64_t availableMemory() noexcept;

}  // namespace platform
