#include "intercept/chain.h"

#include <cstring>

#include "intercept/words.h"

namespace intercept {
namespace {

constexpr std::size_t kIndirectJumpBytes = 6;  // FF 25 and the cell's address

bool isIndirectJump(const std::uint8_t* at) { return at[0] == 0xFF && at[1] == 0x25; }

using detail::read32;

// The length of the long jump (E9 rel32, FF 25 [cell]) at `at`, of which `readable` bytes
// can be read, or 0.
std::size_t longJumpAt(const std::uint8_t* at, std::ptrdiff_t readable) {
  if (readable >= static_cast<std::ptrdiff_t>(kJumpBytes) && at[0] == 0xE9) return kJumpBytes;
  if (readable >= static_cast<std::ptrdiff_t>(kIndirectJumpBytes) && isIndirectJump(at)) {
    return kIndirectJumpBytes;
  }
  return 0;
}

bool within(std::uint32_t address, std::uint32_t start, std::uint32_t size) {
  return address - start < size;
}

}  // namespace

bool chains(const std::uint8_t* code, const Instruction& first) {
  switch (first.flow) {
    case Flow::jumpShort:
    case Flow::jumpNear: return first.prefixes == 0;
    case Flow::jumpIndirect: return first.length == kIndirectJumpBytes && isIndirectJump(code);
    default: return false;
  }
}

Status chainTrampoline(const std::uint8_t* code, std::size_t available, std::size_t above,
                       std::uint32_t codeAddress, std::uint8_t* out, std::size_t capacity,
                       std::uint32_t outAddress, TrampolinePlan& plan) {
  plan = TrampolinePlan{};
  // Offsets from the routine's start; the readable bytes run from -above to available.
  std::ptrdiff_t site = 0;
  std::size_t siteBytes = 0;  // the long jump's length, or 0 when a short jump is rewritten
  std::uint32_t destination = 0;
  if (code[0] == 0xEB) {
    const std::ptrdiff_t to = 2 + static_cast<std::int8_t>(code[1]);
    destination = codeAddress + static_cast<std::uint32_t>(to);
    const bool readable = to >= -static_cast<std::ptrdiff_t>(above) &&
                          to < static_cast<std::ptrdiff_t>(available);
    const std::size_t length =
        readable ? longJumpAt(code + to, static_cast<std::ptrdiff_t>(available) - to) : 0;
    if (length != 0 && (to >= 2 || to + static_cast<std::ptrdiff_t>(length) <= 0)) {
      site = to;
      siteBytes = length;
    } else if (to < 0) {
      return Status::endsTooSoon;
    } else if (to < static_cast<std::ptrdiff_t>(kJumpBytes)) {
      return Status::branchedInto;
    } else if (available < kJumpBytes) {
      return Status::cannotMove;
    } else if (branchesBackInto(code, available, static_cast<std::size_t>(to), kJumpBytes)) {
      return Status::branchedInto;
    }
  } else {
    siteBytes = longJumpAt(code, static_cast<std::ptrdiff_t>(available));
    if (siteBytes == 0) return Status::cannotMove;
  }

  const std::uint8_t* at = code + site;
  const std::uint32_t siteAddress = codeAddress + static_cast<std::uint32_t>(site);
  std::size_t size = kJumpBytes;
  if (siteBytes == kIndirectJumpBytes) {
    size = kIndirectJumpBytes;
  } else if (siteBytes == kJumpBytes) {
    destination = siteAddress + static_cast<std::uint32_t>(kJumpBytes) + read32(at + 1);
  }
  if (siteBytes != kIndirectJumpBytes) {
    // Into the jump written at the site, or back to the short jump that leads there.
    if (within(destination, siteAddress, kJumpBytes) ||
        (site != 0 && within(destination, codeAddress, 2))) {
      return Status::branchedInto;
    }
  }
  if (size > capacity) return Status::cannotMove;

  if (siteBytes == kIndirectJumpBytes) {
    std::memcpy(out, at, kIndirectJumpBytes);  // absolute: it needs no relocation
  } else {
    std::uint8_t jump[kJumpBytes];
    writeJump(jump, outAddress, destination);
    std::memcpy(out, jump, sizeof jump);
  }
  plan.siteOffset = static_cast<std::int16_t>(site);
  plan.movedBytes = static_cast<std::uint8_t>(siteBytes != 0 ? siteBytes : kJumpBytes);
  plan.size = static_cast<std::uint8_t>(size);
  plan.instructions = 1;
  return Status::ok;
}

}  // namespace intercept
