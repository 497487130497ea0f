#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replace/fingerprint.h"
#include "replace/texture_constants.h"

namespace {

// Returns all kKeyTextSize characters, not just those before the first zero, so a comparison with
// padded() also fails on leftover bytes behind the digits.
std::string keyText(std::uint32_t fingerprint) {
  char text[kKeyTextSize];
  writeKeyText(fingerprint, text);
  return std::string(text, sizeof text);
}

// The text must not be longer than kKeyTextSize: the subtraction is unsigned and would wrap to a
// huge count.
std::string padded(const std::string& text) {
  return text + std::string(kKeyTextSize - text.size(), '\0');
}

// The pattern starts over at its end and may be cut off by size. It must not be empty, because its
// size is the divisor. {0xFF, 0x7F} gives the bytes FF 7F FF 7F, which read as little-endian
// 16-bit pixels of 0x7FFF.
std::vector<unsigned char> repeated(std::initializer_list<unsigned char> pattern,
                                    std::size_t size) {
  std::vector<unsigned char> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = pattern.begin()[i % pattern.size()];
  return bytes;
}

struct WorkedExample {
  const char* input;
  std::vector<unsigned char> bytes;
  // Kept apart from bytes.size() so that a case can hold more bytes than it asks to have hashed,
  // as the first two do with 12 bytes for counts of 8 and 10.
  std::int32_t byteCount;
  const char* key;
};

TEST(TextureFingerprint, GivesTheKeysOfTheWorkedExamples) {
  const std::string letters = "abcdefghijkl";
  const std::vector<unsigned char> abc(letters.begin(), letters.end());
  // Eight 0xFF by hand: h starts as 0xFFFFFFFF, and word 1 plus 7 (h >> 29) plus 0x7FFF (h >> 17)
  // wraps to 0x8005. XOR with h << 3, 0xFFFFFFF8, gives 0xFFFF7FFD. With a zero second word the
  // sum is 0x8006 and the key ends in e.
  const WorkedExample examples[] = {
      {"abcdefgh", abc, 8, "4b7c8b91"},
      {"abcdefghij: the last two ignored", abc, 10, "4b7c8b91"},
      {"abcdefghijkl", abc, 12, "378fcca1"},
      {"eight 0xFF", repeated({0xFF}, 8), 8, "ffff7ffd"},
      {"four 0xFF, four zero", {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}, 8, "ffff7ffe"},
      {"kTextureBytes zero", repeated({0}, kTextureBytes), kTextureBytes, "0"},
      {"kTextureBytes 0xFF", repeated({0xFF}, kTextureBytes), kTextureBytes, "e4672f75"},
      {"pixels 0x7FFF", repeated({0xFF, 0x7F}, kTextureBytes), kTextureBytes, "cc004021"},
  };
  for (const WorkedExample& example : examples) {
    SCOPED_TRACE(example.input);
    EXPECT_EQ(keyText(textureFingerprint(example.bytes.data(), example.byteCount)),
              padded(example.key));
  }
}

TEST(TextureFingerprint, NullAddressGivesZeroAndReadsNothing) {
  for (std::int32_t count : {0, 4, 8, kTextureBytes, -4}) {
    EXPECT_EQ(textureFingerprint(nullptr, count), 0u) << count;
  }
}

// Word 0 is taken whatever the count, even a negative one; a second word needs a count of 8. The
// 0xEE bytes would change the result if counts 5 or 7 were rounded up.
TEST(TextureFingerprint, CountsBelowTwoWordsGiveWordZero) {
  const unsigned char bytes[] = {0x78, 0x56, 0x34, 0x12, 0xEE, 0xEE, 0xEE, 0xEE};
  for (std::int32_t count : {-100, -1, 0, 1, 3, 4, 5, 7}) {
    EXPECT_EQ(textureFingerprint(bytes, count), 0x12345678u) << count;
  }
}

TEST(TextureFingerprint, RemainderBytesAreNeverRead) {
  // The bytes behind the last whole word differ; the fingerprint must not.
  std::vector<unsigned char> a = repeated({1, 2, 3, 4, 5, 6, 7}, 64);
  std::vector<unsigned char> b = a;
  // Flips the sixteenth word, bytes 60 to 63. Counts 61 to 63 divide down to 15 words, so the flip
  // must stay invisible.
  for (std::size_t i = 60; i < 64; ++i) b[i] ^= 0xFF;
  for (std::int32_t count : {61, 62, 63}) {
    EXPECT_EQ(textureFingerprint(a.data(), count), textureFingerprint(a.data(), 60)) << count;
    EXPECT_EQ(textureFingerprint(b.data(), count), textureFingerprint(a.data(), count)) << count;
  }
}

TEST(KeyText, IsLowerCaseHexadecimalWithoutLeadingZeros) {
  // The values sit where the digit count or the digit set changes: 0 must still give one digit, 9
  // and 0xA switch to letters, 0x0FFFFFFF and 0x10000000 go from seven to eight digits.
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0, "0"},          {0x9, "9"},         {0xA, "a"},        {0x10, "10"},
      {0x0ABCDEF, "abcdef"}, {0x0FFFFFFF, "fffffff"}, {0x10000000, "10000000"},
      {0xFFFFFFFF, "ffffffff"}, {0x80000001, "80000001"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(keyText(value), padded(text)) << text;
}

}  // namespace
