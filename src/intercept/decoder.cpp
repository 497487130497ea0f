/*
 * Measures one x86 instruction by walking its bytes in order: prefixes, opcode, ModRM with its
 * address bytes, immediate. The opcode's table row decides which of these follow, which forms are
 * accepted and how control flows on. One position moves through all the steps and is checked
 * against the end before a byte is read, so truncated input gives false. No state is kept between
 * calls.
 */
#include "intercept/decoder.h"

#include "intercept/opcode_table.h"

namespace intercept {
namespace {

using detail::OpcodeRow;
using detail::Operands;

constexpr std::size_t kMaxLength = 15;

// Bytes that follow a ModRM byte: SIB and displacement. Null when they run out.
bool addressBytes(std::uint8_t modrm, bool addressSize16, const std::uint8_t* code,
                  std::size_t& position, std::size_t end) {
  const int mod = modrm >> 6;
  const int rm = modrm & 7;
  if (mod == 3) return true;
  std::size_t displacement = 0;
  if (addressSize16) {
    // With 16-bit addressing there is no SIB byte, and mod 0 with rm 6 means a bare 16-bit
    // address.
    if (mod == 0 && rm == 6) displacement = 2;
    else if (mod == 1) displacement = 1;
    else if (mod == 2) displacement = 2;
  } else {
    // rm 4 announces a SIB byte. In 8B 44 24 08 the ModRM 44 has mod 1 and rm 4, so SIB 24 and one
    // displacement byte follow, 4 bytes in all.
    if (rm == 4) {
      if (position >= end) return false;
      const int base = code[position++] & 7;
      // Under mod 0, SIB base 5 stands for a 32-bit displacement without a base register.
      if (mod == 0 && base == 5) displacement = 4;
    }
    if (mod == 0 && rm == 5) displacement = 4;
    else if (mod == 1) displacement = 1;
    else if (mod == 2) displacement = 4;
  }
  position += displacement;
  // The displacement is skipped, not read, so one check after the step is enough.
  return position <= end;
}

bool isRelativeBranch(Flow flow) {
  switch (flow) {
    case Flow::jumpShort:
    case Flow::jumpNear:
    case Flow::conditionalShort:
    case Flow::conditionalNear:
    case Flow::loopShort:
    case Flow::callNear: return true;
    default: return false;
  }
}

// Gives the one bit to test against a row's simd mask. A repeat prefix outranks 66, as it does in
// the processor's choice of SSE opcode.
std::uint8_t mandatoryPrefix(std::uint8_t lastRepeat, bool operandSize16) {
  if (lastRepeat == 0xF3) return detail::kF3;
  if (lastRepeat == 0xF2) return detail::kF2;
  return operandSize16 ? detail::k66 : detail::kNoPrefix;
}

}  // namespace

bool decodeInstruction(const std::uint8_t* code, std::size_t available, Instruction& instruction) {
  const std::size_t end = available < kMaxLength ? available : kMaxLength;
  // Cleared first, then filled in along the way: after a false return its fields may be half set
  // and must not be used.
  instruction = Instruction{};
  std::size_t position = 0;
  bool operandSize16 = false;
  bool addressSize16 = false;
  bool locked = false;
  std::uint8_t lastRepeat = 0;
  std::uint8_t lastPrefix = 0;
  while (position < end && detail::kOneByteMap[code[position]].operands == Operands::prefix) {
    const std::uint8_t prefix = code[position++];
    lastPrefix = prefix;
    if (prefix == 0x66) operandSize16 = true;
    if (prefix == 0x67) addressSize16 = true;
    if (prefix == 0xF0) locked = true;
    if (prefix == 0xF2 || prefix == 0xF3) lastRepeat = prefix;
  }
  if (position >= end) return false;
  // Position has passed only prefixes here, so it is their count.
  instruction.prefixes = static_cast<std::uint8_t>(position);

  std::uint8_t opcode = code[position++];
  const OpcodeRow* row = &detail::kOneByteMap[opcode];
  instruction.map = 1;
  if (row->operands == Operands::escape) {
    if (position >= end) return false;
    opcode = code[position++];
    row = &detail::kTwoByteMap[opcode];
    instruction.map = 2;
    if (row->operands == Operands::escape) {
      if (position >= end) return false;
      const std::uint8_t escape = opcode;
      opcode = code[position++];
      row = &detail::threeByteRow(escape, opcode);
      instruction.map = escape == 0x38 ? 3 : 4;
    }
    // 66 beside F2, F3 or 67 is read differently from one decoder to the next: not moved.
    if (operandSize16 && (lastRepeat != 0 || addressSize16)) return false;
    if ((row->simd & mandatoryPrefix(lastRepeat, operandSize16)) == 0) return false;
    // So is a mandatory prefix with another prefix behind it, before the opcode.
    const bool mandatory = row->simd != detail::kAnyPrefix && (operandSize16 || lastRepeat != 0);
    if (mandatory && lastPrefix != 0x66 && lastPrefix != 0xF2 && lastPrefix != 0xF3) return false;
  }
  if (row->operands == Operands::invalid) return false;
  // A lock prefix needs a row that allows it; the ModRM case below also demands a memory operand
  // and a permitted reg field.
  if (locked && row->lockRegs == 0) return false;
  // Branches with a 16-bit operand size truncate the instruction pointer: not for moving.
  if (operandSize16 && isRelativeBranch(row->flow)) return false;
  if (instruction.map == 1 && row->operands == Operands::moffs && operandSize16 && lastRepeat != 0) {
    return false;
  }
  instruction.opcode = opcode;
  instruction.operandSize16 = operandSize16;
  instruction.flow = row->flow;

  std::size_t immediate = 0;
  const std::size_t fullSize = operandSize16 ? 2 : 4;
  switch (row->operands) {
    case Operands::modrm:
    case Operands::modrmIb:
    case Operands::modrmIz:
    case Operands::group3:
    case Operands::x87:
    case Operands::controlRegister: {
      if (position >= end) return false;
      const std::uint8_t modrm = code[position++];
      const int reg = (modrm >> 3) & 7;
      const bool registerForm = (modrm >> 6) == 3;
      // Each mask has one bit per reg value, since reg often extends the opcode; register and
      // memory forms have separate masks.
      if (((registerForm ? row->registerRegs : row->memoryRegs) >> reg & 1) == 0) return false;
      if (locked && (registerForm || (row->lockRegs >> reg & 1) == 0)) return false;
      if (row->operands == Operands::x87 && registerForm &&
          (detail::kX87RegisterForms[opcode - 0xD8] >> (modrm - 0xC0) & 1) == 0) {
        return false;
      }
      // For control register moves no address bytes are taken, whatever mod says.
      if (row->operands != Operands::controlRegister &&
          !addressBytes(modrm, addressSize16, code, position, end)) {
        return false;
      }
      if (row->operands == Operands::modrmIb) immediate = 1;
      if (row->operands == Operands::modrmIz) immediate = fullSize;
      // In F6 and F7 only reg 0 and 1, the test forms, carry an immediate; not, neg, mul and div
      // have none.
      if (row->operands == Operands::group3 && reg < 2) immediate = opcode == 0xF6 ? 1 : fullSize;
      // FF shares one row among several operations, so the flow is known only once reg is read.
      if (instruction.map == 1 && opcode == 0xFF) {
        if (reg == 2 || reg == 3) instruction.flow = Flow::callIndirect;
        if (reg == 4 || reg == 5) instruction.flow = Flow::jumpIndirect;
      }
      break;
    }
    case Operands::ib: immediate = 1; break;
    case Operands::iw: immediate = 2; break;
    case Operands::iz: immediate = fullSize; break;
    case Operands::iwIb: immediate = 3; break;
    // The address here is sized by the 67 prefix, not by 66.
    case Operands::moffs: immediate = addressSize16 ? 2 : 4; break;
    // An offset of operand size, then a 2-byte selector: 6 bytes without a 66 prefix.
    case Operands::farPointer: immediate = fullSize + 2; break;
    case Operands::none: break;
    case Operands::prefix:
    case Operands::escape:
    case Operands::invalid: return false;
  }
  switch (instruction.flow) {
    case Flow::jumpShort:
    case Flow::conditionalShort:
    case Flow::loopShort:
    case Flow::jumpNear:
    case Flow::conditionalNear:
    case Flow::callNear:
      // Must come before the immediate is added, while position still marks its first byte. For 0F
      // 84 rel32 this gives offset 2, size 4 and, below, length 6.
      instruction.relativeOffset = static_cast<std::uint8_t>(position);
      instruction.relativeSize = static_cast<std::uint8_t>(immediate);
      break;
    default:
      break;
  }
  position += immediate;
  // Catches an immediate cut short: E8 with 3 bytes available reaches position 5 and is refused.
  if (position > end) return false;
  instruction.length = static_cast<std::uint8_t>(position);
  return true;
}

}  // namespace intercept
