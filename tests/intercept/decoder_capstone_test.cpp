// Our length decoder against Capstone's: every instruction ours accepts must have Capstone's
// length. Instructions ours refuses are never moved, so they need no agreement.
#include <capstone/capstone.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "intercept/decoder.h"

namespace {

class Capstone {
 public:
  Capstone() {
    if (cs_open(CS_ARCH_X86, CS_MODE_32, &handle_) != CS_ERR_OK) handle_ = 0;
    instruction_ = handle_ != 0 ? cs_malloc(handle_) : nullptr;
  }
  ~Capstone() {
    if (instruction_ != nullptr) cs_free(instruction_, 1);
    if (handle_ != 0) cs_close(&handle_);
  }
  bool ready() const { return instruction_ != nullptr; }

  // Capstone's length of the first instruction, or 0 when it decodes none.
  std::size_t length(const std::uint8_t* code, std::size_t size, std::string* text = nullptr) {
    const std::uint8_t* at = code;
    std::uint64_t address = 0x1000;
    if (!cs_disasm_iter(handle_, &at, &size, &address, instruction_)) return 0;
    if (text != nullptr) *text = std::string(instruction_->mnemonic) + " " + instruction_->op_str;
    return instruction_->size;
  }

 private:
  csh handle_ = 0;
  cs_insn* instruction_ = nullptr;
};

std::string hex(const std::uint8_t* code, std::size_t size) {
  std::string text;
  char byte[4];
  for (std::size_t i = 0; i < size; ++i) {
    std::snprintf(byte, sizeof byte, "%02X ", code[i]);
    text += byte;
  }
  return text;
}

struct Agreement {
  Capstone capstone;
  long compared = 0;
  long disagreements = 0;
  long refusedByUs = 0;  // Capstone decodes them, we do not: never moved
  std::vector<std::string> examples;

  void check(const std::uint8_t* code, std::size_t size) {
    intercept::Instruction ours;
    const bool accepted = intercept::decodeInstruction(code, size, ours);
    const std::size_t theirs = capstone.length(code, size);
    if (!accepted) {
      if (theirs != 0) ++refusedByUs;
      return;
    }
    ++compared;
    if (theirs == ours.length) return;
    ++disagreements;
    if (examples.size() < 40) {
      std::string text;
      capstone.length(code, size, &text);
      examples.push_back(hex(code, size) + ": ours " + std::to_string(ours.length) +
                         ", Capstone " + std::to_string(theirs) + " (" + text + ")");
    }
  }

  void report(const char* what) const {
    std::printf("%s: %ld instructions compared, %ld disagreements, %ld refused by us only\n",
                what, compared, disagreements, refusedByUs);
    for (const std::string& example : examples) std::printf("  %s\n", example.c_str());
  }
};

const std::vector<std::vector<std::uint8_t>> kPrefixes = {
    {},     {0x66}, {0x67}, {0xF2}, {0xF3}, {0xF0}, {0x2E},       {0x64},
    {0x66, 0x67}, {0xF3, 0x66}, {0x66, 0xF2}, {0xF2, 0xF3}, {0xF0, 0x66},
};

// Every opcode of a map behind every prefix set, with every ModRM and, where a SIB byte is
// read, SIB bytes with each kind of base, followed by bytes that would be displacement and
// immediates.
void sweep(Agreement& agreement, const std::vector<std::uint8_t>& escape) {
  static constexpr std::uint8_t kSibs[] = {0x00, 0x25, 0x65, 0xE4};
  for (const auto& prefixes : kPrefixes) {
    std::uint8_t code[16];
    std::memset(code, 0x11, sizeof code);
    std::size_t at = 0;
    for (std::uint8_t b : prefixes) code[at++] = b;
    for (std::uint8_t b : escape) code[at++] = b;
    for (int opcode = 0; opcode < 256; ++opcode) {
      code[at] = static_cast<std::uint8_t>(opcode);
      for (int modrm = 0; modrm < 256; ++modrm) {
        code[at + 1] = static_cast<std::uint8_t>(modrm);
        const bool readsSib = (modrm >> 6) != 3 && (modrm & 7) == 4;
        for (std::size_t s = 0; s < (readsSib ? std::size(kSibs) : 1); ++s) {
          code[at + 2] = readsSib ? kSibs[s] : 0x24;
          agreement.check(code, sizeof code);
        }
      }
    }
  }
}

TEST(DecoderAgainstCapstone, EveryOneByteOpcode) {
  Agreement agreement;
  ASSERT_TRUE(agreement.capstone.ready());
  sweep(agreement, {});
  agreement.report("one-byte map");
  EXPECT_EQ(agreement.disagreements, 0);
  EXPECT_GT(agreement.compared, 100000);
}

TEST(DecoderAgainstCapstone, EveryTwoByteOpcode) {
  Agreement agreement;
  ASSERT_TRUE(agreement.capstone.ready());
  sweep(agreement, {0x0F});
  agreement.report("0F map");
  EXPECT_EQ(agreement.disagreements, 0);
  EXPECT_GT(agreement.compared, 100000);
}

TEST(DecoderAgainstCapstone, EveryThreeByteOpcode) {
  Agreement agreement;
  ASSERT_TRUE(agreement.capstone.ready());
  sweep(agreement, {0x0F, 0x38});
  sweep(agreement, {0x0F, 0x3A});
  agreement.report("0F 38 and 0F 3A maps");
  EXPECT_EQ(agreement.disagreements, 0);
  EXPECT_GT(agreement.compared, 10000);
}

TEST(DecoderAgainstCapstone, AMillionRandomByteStrings) {
  Agreement agreement;
  ASSERT_TRUE(agreement.capstone.ready());
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uint8_t code[16];
  for (long n = 0; n < 1000000; ++n) {
    for (std::uint8_t& b : code) b = static_cast<std::uint8_t>(byte(random));
    // A quarter begin with a prefix, a quarter with the 0F escape: the hard places.
    static constexpr std::uint8_t kFirst[] = {0x66, 0x67, 0xF0, 0xF2, 0xF3, 0x2E, 0x64};
    if (n % 4 == 1) code[0] = kFirst[static_cast<std::size_t>(n / 4) % std::size(kFirst)];
    if (n % 4 == 2) code[0] = 0x0F;
    agreement.check(code, sizeof code);
  }
  agreement.report("random byte strings");
  EXPECT_EQ(agreement.disagreements, 0);
  EXPECT_GT(agreement.compared, 500000);
}

}  // namespace
