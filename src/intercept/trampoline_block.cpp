/*
 * Hands out slots in two steps: nextTrampoline only tells the address, which relocated code
 * depends on, and commitTrampoline claims the slot once its bytes are written.
 */
#include "intercept/trampoline_block.h"

#include "intercept/executable_memory.h"
#include "intercept/trampoline.h"

namespace intercept::detail {
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;  // Windows' allocation granularity

std::uint8_t* block = nullptr;
// Starts as if a block were full, so the first call allocates one.
std::size_t used = kBlockBytes;

}  // namespace

std::uint8_t* nextTrampoline() {
  if (used + kTrampolineCapacity > kBlockBytes) {
    std::uint8_t* const fresh = newExecutableBlock(kBlockBytes);
    if (fresh == nullptr) return nullptr;
    block = fresh;
    used = 0;
  }
  return block + used;
}

bool commitTrampoline(std::uint8_t* at, const std::uint8_t* bytes, std::size_t size) {
  // used stays as it was, so the same slot is offered again.
  if (!writeCode(at, bytes, size)) return false;
  used += kTrampolineCapacity;
  return true;
}

}  // namespace intercept::detail
