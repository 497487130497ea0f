#include "intercept/executable_memory.h"

#include <sys/mman.h>

#include <cstring>

#include "intercept/intercept.h"

namespace intercept {
namespace detail {

// Below 4 GiB, so that the kit's 32-bit address arithmetic holds on the host too; never
// run, only read by the tests.
std::uint8_t* newExecutableBlock(std::size_t bytes) {
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT,
                     -1, 0);
  return block == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(block);
}

bool writeCode(std::uint8_t* at, const std::uint8_t* bytes, std::size_t size) {
  std::memcpy(at, bytes, size);
  return true;
}

}  // namespace detail

// The host's test routines are plain memory.
std::size_t readableBytes(const void* at, std::size_t wanted) { return at != nullptr ? wanted : 0; }

}  // namespace intercept
