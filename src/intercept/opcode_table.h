#pragma once
// The opcode maps behind the decoder, one row per opcode.
#include <cstdint>

#include "intercept/decoder.h"

namespace intercept::detail {

// How the bytes after an opcode are laid out.
enum class Operands : std::uint8_t {
  none,             // nothing follows
  modrm,            // ModRM, with SIB and displacement as it asks
  modrmIb,          // ModRM, then an 8-bit immediate
  modrmIz,          // ModRM, then a 16- or 32-bit immediate (operand size)
  ib,               // an 8-bit immediate or displacement
  iw,               // a 16-bit immediate
  iz,               // a 16- or 32-bit immediate or displacement (operand size)
  iwIb,             // a 16-bit and an 8-bit immediate (enter)
  moffs,            // a 16- or 32-bit address (address size)
  farPointer,       // a 16- or 32-bit offset (operand size) and a 16-bit selector
  group3,           // F6, F7: ModRM; for reg 0 and 1 an immediate of the operand's size
  x87,              // D8-DF: ModRM; which register forms exist is listed per opcode
  controlRegister,  // 0F 20-23: ModRM always taken as a register form
  prefix,           // a legacy prefix
  escape,           // 0F, or 0F 38 / 0F 3A after it
  invalid,          // not an instruction, or one the decoder does not take
};

// Which mandatory prefix an SSE-era opcode may carry: none, 66, F3, F2.
constexpr std::uint8_t kNoPrefix = 1, k66 = 2, kF3 = 4, kF2 = 8, kAnyPrefix = 15;

struct OpcodeRow {
  Operands operands;
  Flow flow = Flow::next;
  std::uint8_t simd = kAnyPrefix;
  std::uint8_t memoryRegs = 0xFF;    // ModRM reg values allowed with a memory operand
  std::uint8_t registerRegs = 0xFF;  // ... and with a register operand (mod 11)
  std::uint8_t lockRegs = 0;         // reg values that take a lock prefix, memory forms only
};

extern const OpcodeRow kOneByteMap[256];
extern const OpcodeRow kTwoByteMap[256];

// The register forms (ModRM C0-FF, bit n for C0 + n) of x87 opcode D8 + index.
extern const std::uint64_t kX87RegisterForms[8];

// The row of 0F 38 xx or 0F 3A xx.
const OpcodeRow& threeByteRow(std::uint8_t escape, std::uint8_t opcode);

}  // namespace intercept::detail
