#include "replace/fingerprint.h"

#include <cstring>

#include "replace/fingerprint_step.h"
#include "replace/texture_constants.h"

namespace {

std::uint32_t wordAt(const unsigned char* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);  // x86 is little-endian, as the key demands
  return word;
}

#if defined(__i386__)

// The steps over the words from `word` up to `end` (at least one), in assembly so that the
// order is the same whatever the compiler would schedule; four steps a turn after the odd
// ones, so that the loop's own count weighs little.
std::uint32_t mixWords(std::uint32_t h, const unsigned char* word, const unsigned char* end) {
  std::uint32_t a, b;
  const unsigned char* const fours = end - (static_cast<std::size_t>(end - word) & ~std::size_t{15});
  if (word != fours) {
    asm("1:\n\t" TEXLIFT_FINGERPRINT_STEP("(%[word])")
        "add $4, %[word]\n\t"
        "cmp %[end], %[word]\n\t"
        "jne 1b"
        : [h] "+r"(h), [word] "+r"(word), [a] "=&r"(a), [b] "=&r"(b)
        : [end] "r"(fours)
        : "cc", "memory");
  }
  if (word != end) {
    asm("1:\n\t" TEXLIFT_FINGERPRINT_STEP("(%[word])") TEXLIFT_FINGERPRINT_STEP("4(%[word])")
        TEXLIFT_FINGERPRINT_STEP("8(%[word])") TEXLIFT_FINGERPRINT_STEP("12(%[word])")
        "add $16, %[word]\n\t"
        "cmp %[end], %[word]\n\t"
        "jne 1b"
        : [h] "+r"(h), [word] "+r"(word), [a] "=&r"(a), [b] "=&r"(b)
        : [end] "r"(end)
        : "cc", "memory");
  }
  return h;
}

#else

// The host build keeps the plain loop, whose every read the sanitizers see; x86-64 GCC
// already schedules it at the step's floor.
std::uint32_t mixWords(std::uint32_t h, const unsigned char* word, const unsigned char* end) {
  for (; word != end; word += 4) h = (wordAt(word) + (h >> 29) + (h >> 17)) ^ (h << 3);
  return h;
}

#endif

}  // namespace

std::uint32_t textureFingerprint(const void* words, std::int32_t byteCount) noexcept {
  if (words == nullptr) return 0;
  const auto* bytes = static_cast<const unsigned char*>(words);
  const std::uint32_t h = wordAt(bytes);
  const std::int32_t wordCount = byteCount / 4;
  if (wordCount < 2) return h;
  return mixWords(h, bytes + 4, bytes + 4 * static_cast<std::size_t>(wordCount));
}

namespace {

constexpr std::uint32_t step(std::uint32_t h, std::uint32_t word) {
  return (word + (h >> 29) + (h >> 17)) ^ (h << 3);
}

constexpr int kRowWords = kTexturePitch / 4;
constexpr int kCornerWords = kSourceSide * 2 / 4;  // of a row

}  // namespace

TextureFingerprints textureFingerprints(const void* pixels) noexcept {
  const auto* bytes = static_cast<const unsigned char*>(pixels);
  TextureFingerprints f{};
  for (int row = 0; row < kTextureSide; ++row) {
    const unsigned char* words = bytes + row * kTexturePitch;
    const int corner = row < kSourceSide ? kCornerWords : 0;
    int i = 0;
    if (row == 0) {
      // Word 0 is the start value of each chain.
      const std::uint32_t first = wordAt(words);
      f = {first, first, 0};
      i = 1;
    }
    for (; i < corner; ++i) {
      const std::uint32_t w = wordAt(words + 4 * i);
      f = {step(f.all, w), step(f.corner, w), step(f.outside, 0)};
    }
    for (; i < kRowWords; ++i) {
      const std::uint32_t w = wordAt(words + 4 * i);
      f = {step(f.all, w), step(f.corner, 0), step(f.outside, w)};
    }
  }
  return f;
}

void writeKeyText(std::uint32_t fingerprint, char (&text)[kKeyTextSize]) noexcept {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::memset(text, 0, sizeof text);
  int digits = 1;
  while (digits < 8 && (fingerprint >> (4 * digits)) != 0) ++digits;
  for (int i = 0; i < digits; ++i) {
    text[digits - 1 - i] = kDigits[(fingerprint >> (4 * i)) & 0xF];
  }
}
