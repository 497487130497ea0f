#pragma once
// Builds a trampoline: the whole instructions that cover a routine's first 5 bytes, moved
// and relocated, then a jump back to the first instruction after them; or, for a routine
// that begins with a jump, a jump to where that one went (chain.h). Plain code over
// addresses given as numbers, so that it runs and is tested anywhere.
#include <cstddef>
#include <cstdint>

#include "intercept/intercept.h"

namespace intercept {

constexpr std::size_t kJumpBytes = 5;
// How far past the moved bytes the routine is read for branches that lead back into them:
// every 8-bit branch that can reach them starts within 128 bytes after them. A 32-bit
// branch from further away is not seen.
constexpr std::size_t kBranchScanBytes = 128;
// The most of a routine the builder may read: the last moved instruction starts before byte
// 5, the last one scanned before kBranchScanBytes after it, and each is at most 15 bytes.
constexpr std::size_t kRoutineBytesRead = kJumpBytes - 1 + 15 + kBranchScanBytes + 15;
// Room enough for the worst case: four 1-byte instructions widened to 6 bytes each, one of
// 15 bytes, and the jump back.
constexpr std::size_t kTrampolineCapacity = 64;

struct TrampolinePlan {
  // Where the jump to the handler is written, from the routine's start: 0, or where the
  // long jump of a chained routine lies (5 bytes above it in the hot-patch form).
  std::int16_t siteOffset = 0;
  std::uint8_t movedBytes = 0;    // bytes from the site whose instructions were moved
  std::uint8_t size = 0;          // bytes of the trampoline
  std::uint8_t instructions = 0;  // moved instructions
  // Where each moved instruction starts, from the site and in the trampoline.
  std::uint8_t routineOffset[kJumpBytes] = {};
  std::uint8_t trampolineOffset[kJumpBytes] = {};
};

// code: the routine's bytes, `available` of them readable, lying at codeAddress; `above`
// bytes before it may be read too (kJumpBytes to see the hot-patch form). out: room for
// `capacity` bytes, which will lie at outAddress. Writes nothing past out + capacity.
Status buildTrampoline(const std::uint8_t* code, std::size_t available, std::uint32_t codeAddress,
                       std::uint8_t* out, std::size_t capacity, std::uint32_t outAddress,
                       TrampolinePlan& plan, std::size_t above = 0);

// Whether a relative branch in the straight-line code from `from` on lands in bytes 1 to
// replaced - 1, which the jump written over them would cut.
bool branchesBackInto(const std::uint8_t* code, std::size_t available, std::size_t from,
                      std::size_t replaced);

// The 5 bytes of a jump from `from` to `to`.
void writeJump(std::uint8_t (&jump)[kJumpBytes], std::uint32_t from, std::uint32_t to);

}  // namespace intercept
