#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "intercept/decoder.h"

namespace {

using intercept::Flow;

struct LengthCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  int length;  // 0: refused
  Flow flow = Flow::next;
};
TEXLIFT_PRINTS_AS_NAME(LengthCase)

std::vector<std::uint8_t> repeated(std::uint8_t byte, std::size_t count, std::uint8_t last) {
  std::vector<std::uint8_t> bytes(count, byte);
  bytes.push_back(last);
  return bytes;
}

const LengthCase kLengths[] = {
    // Prologues.
    {"mov_edi_edi", {0x8B, 0xFF}, 2},
    {"push_ebp", {0x55}, 1},
    {"mov_ebp_esp", {0x8B, 0xEC}, 2},
    {"sub_esp_imm8", {0x83, 0xEC, 0x10}, 3},
    {"sub_esp_imm32", {0x81, 0xEC, 0x00, 0x01, 0x00, 0x00}, 6},
    // Immediates that depend on the operand size.
    {"push_imm32", {0x68, 0x78, 0x56, 0x34, 0x12}, 5},
    {"push_imm16", {0x66, 0x68, 0x34, 0x12}, 4},
    {"mov_eax_imm32", {0xB8, 1, 2, 3, 4}, 5},
    {"mov_ax_imm16", {0x66, 0xB8, 1, 2}, 4},
    {"enter", {0xC8, 0x10, 0x00, 0x01}, 4},
    {"test_al_imm8", {0xF6, 0xC0, 0x01}, 3},
    {"test_r_m8_reg1_imm8", {0xF6, 0x08, 0x01}, 3},
    {"not_al_no_immediate", {0xF6, 0xD0}, 2},
    {"test_eax_imm32", {0xF7, 0xC0, 1, 2, 3, 4}, 6},
    {"test_ax_imm16", {0x66, 0xF7, 0xC0, 1, 2}, 5},
    {"neg_eax_no_immediate", {0xF7, 0xD8}, 2},
    {"imul_imm32", {0x69, 0xC0, 1, 2, 3, 4}, 6},
    // Addresses that depend on the address size.
    {"mov_eax_moffs32", {0xA1, 0x44, 0x33, 0x22, 0x11}, 5},
    {"mov_eax_moffs16", {0x67, 0xA1, 0x22, 0x11}, 4},
    {"mov_ax_moffs32", {0x66, 0xA1, 0x44, 0x33, 0x22, 0x11}, 6},
    {"mov_moffs32_al", {0xA2, 0x44, 0x33, 0x22, 0x11}, 5},
    // ModRM, SIB and displacements.
    {"mov_eax_esp_sib", {0x8B, 0x04, 0x24}, 3},
    {"sib_base5_mod0_disp32", {0x8B, 0x04, 0x25, 1, 2, 3, 4}, 7},
    {"sib_base5_mod1_disp8", {0x8B, 0x44, 0x25, 0x08}, 4},
    {"esp_disp8", {0x8B, 0x44, 0x24, 0x04}, 4},
    {"esp_disp32", {0x8B, 0x84, 0x24, 0, 1, 0, 0}, 7},
    {"absolute_disp32", {0x8B, 0x05, 1, 2, 3, 4}, 6},
    {"ebp_disp8", {0x8B, 0x45, 0x08}, 3},
    {"ebp_disp32", {0x8B, 0x85, 0, 1, 0, 0}, 6},
    {"addr16_disp16_rm6", {0x67, 0x8B, 0x06, 0x34, 0x12}, 5},
    {"addr16_disp8", {0x67, 0x8B, 0x40, 0x10}, 4},
    {"addr16_disp16", {0x67, 0x8B, 0x80, 0x34, 0x12}, 5},
    {"addr16_no_sib", {0x67, 0x8B, 0x04}, 3},
    {"mov_mem_imm32_with_sib", {0xC7, 0x44, 0x24, 0x04, 1, 2, 3, 4}, 8},
    {"control_register_ignores_mod", {0x0F, 0x20, 0x00}, 3},
    // Two- and three-byte maps.
    {"movzx", {0x0F, 0xB6, 0xC0}, 3},
    {"nop_five", {0x0F, 0x1F, 0x44, 0x00, 0x00}, 5},
    {"nop_seven", {0x0F, 0x1F, 0x80, 0, 0, 0, 0}, 7},
    {"movdqa_disp32", {0x66, 0x0F, 0x6F, 0x05, 1, 2, 3, 4}, 8},
    {"movss", {0xF3, 0x0F, 0x10, 0x45, 0x08}, 5},
    {"shld_imm8", {0x0F, 0xA4, 0xC0, 0x03}, 4},
    {"bt_group_imm8", {0x0F, 0xBA, 0xE0, 0x03}, 4},
    {"pshufb", {0x0F, 0x38, 0x00, 0xC1}, 4},
    {"palignr_imm8", {0x66, 0x0F, 0x3A, 0x0F, 0xC1, 0x08}, 6},
    {"lock_add", {0xF0, 0x01, 0x00}, 3},
    {"lock_cmpxchg8b", {0xF0, 0x0F, 0xC7, 0x0E}, 4},
    {"x87_fld_m64", {0xDD, 0x45, 0x08}, 3},
    {"x87_fucompp", {0xDA, 0xE9}, 2},
    {"segment_override", {0x64, 0xA1, 0x18, 0, 0, 0}, 6},
    {"fifteen_bytes", repeated(0x66, 14, 0x90), 15},
    // Control flow.
    {"call_rel32", {0xE8, 1, 2, 3, 4}, 5, Flow::callNear},
    {"jmp_rel32", {0xE9, 1, 2, 3, 4}, 5, Flow::jumpNear},
    {"jmp_rel8", {0xEB, 0x05}, 2, Flow::jumpShort},
    {"jz_rel8", {0x74, 0x05}, 2, Flow::conditionalShort},
    {"jz_rel32", {0x0F, 0x84, 1, 2, 3, 4}, 6, Flow::conditionalNear},
    {"jz_with_hint", {0x3E, 0x74, 0x05}, 3, Flow::conditionalShort},
    {"loop", {0xE2, 0xFE}, 2, Flow::loopShort},
    {"jecxz", {0xE3, 0x10}, 2, Flow::loopShort},
    {"ret", {0xC3}, 1, Flow::returns},
    {"ret_imm16", {0xC2, 0x08, 0x00}, 3, Flow::returns},
    {"jmp_through_pointer", {0xFF, 0x25, 1, 2, 3, 4}, 6, Flow::jumpIndirect},
    {"jmp_eax", {0xFF, 0xE0}, 2, Flow::jumpIndirect},
    {"call_through_pointer", {0xFF, 0x15, 1, 2, 3, 4}, 6, Flow::callIndirect},
    {"call_far", {0x9A, 1, 2, 3, 4, 5, 6}, 7, Flow::callIndirect},
    // Refused: never moved.
    {"vex", {0xC4, 0xE2, 0x79, 0x00, 0xC1}, 0},
    {"evex", {0x62, 0xF1, 0x7C, 0x48, 0x10, 0xC1}, 0},
    {"xop", {0x8F, 0xE8, 0x78, 0xC0, 0xC1, 0x01}, 0},
    {"amd_3dnow", {0x0F, 0x0F, 0xC1, 0x9E}, 0},
    {"salc", {0xD6}, 0},
    {"lock_on_a_load", {0xF0, 0x8B, 0x00}, 0},
    {"lock_on_a_register", {0xF0, 0x01, 0xC0}, 0},
    {"lea_register_form", {0x8D, 0xC0}, 0},
    {"xbegin", {0xC7, 0xF8, 1, 2, 3, 4}, 0},
    {"call_rel16", {0x66, 0xE8, 0x01, 0x02}, 0},
    {"undefined_0F_map", {0x0F, 0x04}, 0},
    {"undefined_0F38_map", {0x0F, 0x38, 0x50, 0xC0}, 0},
    {"mandatory_66_last_of_its_prefixes", {0x64, 0x66, 0x0F, 0x38, 0x32, 0x00}, 6},
    {"mandatory_66_behind_a_segment", {0x66, 0x64, 0x0F, 0x38, 0x32, 0x00}, 0},
    {"mandatory_f3_behind_a_segment", {0xF3, 0x64, 0x0F, 0x6F, 0x00}, 0},
    {"sixteen_bytes", repeated(0x66, 15, 0x90), 0},
    {"cut_short_modrm", {0x8B}, 0},
    {"cut_short_displacement", {0x8B, 0x85, 0, 1}, 0},
    {"cut_short_immediate", {0x68, 1, 2}, 0},
    {"only_prefixes", {0x66, 0xF3}, 0},
};

class DecoderLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(DecoderLength, MeasuresWholeInstructions) {
  const LengthCase& c = GetParam();
  intercept::Instruction instruction;
  const bool decoded = intercept::decodeInstruction(c.bytes.data(), c.bytes.size(), instruction);
  if (c.length == 0) {
    EXPECT_FALSE(decoded) << "refused, never moved; decoded as " << int(instruction.length);
    return;
  }
  ASSERT_TRUE(decoded);
  EXPECT_EQ(instruction.length, c.length);
  EXPECT_EQ(instruction.flow, c.flow);
}

INSTANTIATE_TEST_SUITE_P(Decoder, DecoderLength, ::testing::ValuesIn(kLengths),
                         testing_support::CaseName());

TEST(Decoder, NeverReadsPastWhatIsAvailable) {
  // Every prefix of every case above is cut off somewhere: the decoder may refuse it, but it
  // must not claim more bytes than it was given.
  for (const LengthCase& c : kLengths) {
    for (std::size_t available = 0; available < c.bytes.size(); ++available) {
      std::vector<std::uint8_t> cut(c.bytes.begin(), c.bytes.begin() + static_cast<long>(available));
      intercept::Instruction instruction;
      if (intercept::decodeInstruction(cut.data(), cut.size(), instruction)) {
        EXPECT_LE(instruction.length, available) << c.name;
      }
    }
  }
}

}  // namespace
