#pragma once
// Instruction lengths for 32-bit x86: the one-byte map, the 0F map and the 0F 38 / 0F 3A
// maps, with every legacy prefix. The decoder only measures and classifies; it refuses what
// it does not know (VEX, EVEX, XOP, 3DNow!, undefined opcodes), and a refused instruction is
// never moved.
#include <cstddef>
#include <cstdint>

namespace intercept {

// What an instruction does to the flow of control, as far as moving it is concerned.
enum class Flow : std::uint8_t {
  next,          // falls through to the next instruction
  jumpShort,     // EB rel8
  jumpNear,      // E9 rel32
  jumpIndirect,  // FF /4, FF /5, EA: leaves for an address the trampoline cannot see
  conditionalShort,  // 70-7F rel8
  conditionalNear,   // 0F 80-8F rel32
  loopShort,     // E0-E3: loop and jecxz, rel8 only
  callNear,      // E8 rel32
  callIndirect,  // FF /2, FF /3, 9A
  returns,       // C2, C3, CA, CB, CF
};

struct Instruction {
  std::uint8_t length = 0;        // all bytes, prefixes included
  std::uint8_t prefixes = 0;      // bytes in front of the opcode
  std::uint8_t opcode = 0;        // the last opcode byte (after 0F, 0F 38 or 0F 3A)
  std::uint8_t map = 0;           // 1: one-byte, 2: 0F, 3: 0F 38, 4: 0F 3A
  std::uint8_t relativeOffset = 0;  // where a relative displacement starts, if any
  std::uint8_t relativeSize = 0;    // 0, 1, 2 or 4
  bool operandSize16 = false;     // a 66 prefix
  Flow flow = Flow::next;
};

// Decodes the instruction at code, of which `available` bytes may be read. False when the
// bytes are not an instruction the decoder knows, or run past `available` or 15 bytes.
bool decodeInstruction(const std::uint8_t* code, std::size_t available, Instruction& instruction);

}  // namespace intercept
