#include "intercept/trampoline.h"

#include <cstring>

#include "intercept/chain.h"
#include "intercept/decoder.h"
#include "intercept/words.h"

namespace intercept {
namespace {

std::int32_t relative(const std::uint8_t* bytes, std::size_t size) {
  if (size == 1) return static_cast<std::int8_t>(bytes[0]);
  std::uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = value << 8 | bytes[i];
  return static_cast<std::int32_t>(value);
}

using detail::write32;

// Bytes an instruction takes in the trampoline.
std::size_t movedSize(const Instruction& instruction) {
  switch (instruction.flow) {
    case Flow::conditionalShort:
    case Flow::conditionalNear: return 6;  // 0F 8x rel32
    case Flow::callNear: return 5;         // 68 imm32; the jump after it goes to its target
    default: return instruction.length;
  }
}

bool endsStraightLine(Flow flow) {
  return flow == Flow::returns || flow == Flow::jumpShort || flow == Flow::jumpNear ||
         flow == Flow::jumpIndirect;
}

}  // namespace

// The first byte keeps leading to the handler. The scan ends at a return or a jump, at an
// instruction it cannot decode, or kBranchScanBytes on.
bool branchesBackInto(const std::uint8_t* code, std::size_t available, std::size_t from,
                      std::size_t replaced) {
  for (std::size_t offset = from; offset < from + kBranchScanBytes && offset < available;) {
    Instruction instruction;
    // Also where the readable bytes end: the decoder takes none past them.
    if (!decodeInstruction(code + offset, available - offset, instruction)) return false;
    if (instruction.relativeSize != 0) {
      // From the routine's start, modulo 2^32: a target before the start is far above.
      const std::uint32_t target =
          static_cast<std::uint32_t>(offset + instruction.length) +
          static_cast<std::uint32_t>(relative(code + offset + instruction.relativeOffset,
                                              instruction.relativeSize));
      if (target != 0 && target < replaced) return true;
    }
    if (endsStraightLine(instruction.flow)) return false;
    offset += instruction.length;
  }
  return false;
}

void writeJump(std::uint8_t (&jump)[kJumpBytes], std::uint32_t from, std::uint32_t to) {
  jump[0] = 0xE9;
  write32(jump + 1, to - (from + static_cast<std::uint32_t>(kJumpBytes)));
}

Status buildTrampoline(const std::uint8_t* code, std::size_t available, std::uint32_t codeAddress,
                       std::uint8_t* out, std::size_t capacity, std::uint32_t outAddress,
                       TrampolinePlan& plan, std::size_t above) {
  plan = TrampolinePlan{};
  Instruction moved[kJumpBytes];
  std::size_t offset = 0;
  std::size_t size = 0;
  while (offset < kJumpBytes) {
    Instruction& instruction = moved[plan.instructions];
    if (!decodeInstruction(code + offset, available - offset, instruction)) {
      return Status::cannotMove;
    }
    switch (instruction.flow) {
      case Flow::jumpShort:
      case Flow::jumpNear:
      case Flow::jumpIndirect:
        if (offset == 0 && chains(code, instruction)) {
          return chainTrampoline(code, available, above, codeAddress, out, capacity, outAddress,
                                 plan);
        }
        return Status::endsTooSoon;
      case Flow::returns: return Status::endsTooSoon;
      case Flow::loopShort: return Status::cannotMove;
      case Flow::callNear:
      case Flow::callIndirect:
        // Its return address would lie inside the jump that replaces it.
        if (offset + instruction.length < kJumpBytes) return Status::cannotMove;
        break;
      default: break;
    }
    if (instruction.relativeSize == 2) return Status::cannotMove;  // 16-bit branches
    plan.routineOffset[plan.instructions] = static_cast<std::uint8_t>(offset);
    plan.trampolineOffset[plan.instructions] = static_cast<std::uint8_t>(size);
    ++plan.instructions;
    offset += instruction.length;
    size += movedSize(instruction);
  }
  plan.movedBytes = static_cast<std::uint8_t>(offset);
  if (size + kJumpBytes > capacity) return Status::cannotMove;
  if (branchesBackInto(code, available, plan.movedBytes, plan.movedBytes)) return Status::branchedInto;

  std::size_t at = 0;
  std::uint32_t resume = codeAddress + plan.movedBytes;  // where the trampoline's last jump goes
  for (std::uint8_t i = 0; i < plan.instructions; ++i) {
    const Instruction& instruction = moved[i];
    const std::uint8_t* source = code + plan.routineOffset[i];
    if (instruction.relativeSize == 0) {
      std::memcpy(out + at, source, instruction.length);
      at += instruction.length;
      continue;
    }
    const std::uint32_t next = codeAddress + plan.routineOffset[i] + instruction.length;
    std::uint32_t target = next + static_cast<std::uint32_t>(relative(
                                      source + instruction.relativeOffset, instruction.relativeSize));
    // A branch into the moved instructions goes to their copy.
    const std::uint32_t into = target - codeAddress;
    if (into < plan.movedBytes) {
      std::uint8_t k = 0;
      while (k < plan.instructions && plan.routineOffset[k] != into) ++k;
      if (k == plan.instructions) return Status::cannotMove;
      target = outAddress + plan.trampolineOffset[k];
    }
    if (instruction.flow == Flow::callNear) {
      // Always the last moved instruction. It pushes the routine's own return address, so
      // that code reading it (call $+5, a get-PC thunk) sees the routine, not the trampoline,
      // and the callee returns straight into the routine.
      out[at++] = 0x68;
      write32(out + at, next);
      at += 4;
      resume = target;
      continue;
    }
    out[at++] = 0x0F;
    out[at++] = static_cast<std::uint8_t>(0x80 | (instruction.opcode & 0x0F));
    write32(out + at, target - (outAddress + static_cast<std::uint32_t>(at) + 4));
    at += 4;
  }
  std::uint8_t back[kJumpBytes];
  writeJump(back, outAddress + static_cast<std::uint32_t>(at), resume);
  std::memcpy(out + at, back, sizeof back);
  at += sizeof back;
  plan.size = static_cast<std::uint8_t>(at);
  return Status::ok;
}

}  // namespace intercept
