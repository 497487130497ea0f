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

// The steps over a run of zero words: the chain goes on though nothing is read.
#if defined(__i386__)
std::uint32_t mixZeros(std::uint32_t h, std::size_t count) {
  std::uint32_t a, b;
  for (; (count & 3) != 0; --count) h = ((h >> 29) + (h >> 17)) ^ (h << 3);
  if (count != 0) {
    asm("1:\n\t" TEXLIFT_FINGERPRINT_ZERO_STEP TEXLIFT_FINGERPRINT_ZERO_STEP
        TEXLIFT_FINGERPRINT_ZERO_STEP TEXLIFT_FINGERPRINT_ZERO_STEP
        "sub $4, %[count]\n\t"
        "jne 1b"
        : [h] "+r"(h), [count] "+r"(count), [a] "=&r"(a), [b] "=&r"(b)
        :
        : "cc");
  }
  return h;
}
#else
std::uint32_t mixZeros(std::uint32_t h, std::size_t count) {
  for (; count != 0; --count) h = ((h >> 29) + (h >> 17)) ^ (h << 3);
  return h;
}
#endif

constexpr int kRowWords = kTexturePitch / 4;
constexpr int kCornerWords = kSourceSide * 2 / 4;  // of a row

}  // namespace

std::uint32_t pictureKey(const void* picture, std::int32_t pitch, int side,
                         int bytesPerPixel) noexcept {
  const auto* bytes = static_cast<const unsigned char*>(picture);
  const std::size_t pictureWords = static_cast<std::size_t>(side) * bytesPerPixel / 4;
  const std::size_t textureRowWords = static_cast<std::size_t>(kTextureSide) * bytesPerPixel / 4;
  const std::size_t allWords = kTextureBytes / 4;
  const std::size_t rows = allWords / textureRowWords;
  const std::size_t pictureRows = rows < static_cast<std::size_t>(side) ? rows : side;
  std::uint32_t h = wordAt(bytes);
  std::size_t done = 1;
  for (std::size_t row = 0; row < pictureRows; ++row) {
    const unsigned char* words = bytes + row * static_cast<std::size_t>(pitch);
    const unsigned char* from = row == 0 ? words + 4 : words;
    const unsigned char* end = words + 4 * pictureWords;
    if (from != end) h = mixWords(h, from, end);
    h = mixZeros(h, textureRowWords - pictureWords);
    done = (row + 1) * textureRowWords;
  }
  return mixZeros(h, allWords - done);
}

TextureScan scanTexture(const void* pixels) noexcept {
  const auto* bytes = static_cast<const unsigned char*>(pixels);
  std::uint32_t h = wordAt(bytes);
  std::uint32_t outside = 0;
  for (int row = 0; row < kTextureSide; ++row) {
    const unsigned char* words = bytes + row * kTexturePitch;
    int i = row == 0 ? 1 : 0;
    const int corner = row < kSourceSide ? kCornerWords : 0;
    if (corner > i) h = mixWords(h, words + 4 * i, words + 4 * corner);
    if (corner > i) i = corner;
    for (; i < kRowWords; ++i) {
      const std::uint32_t w = wordAt(words + 4 * i);
      outside |= w;
      h = step(h, w);
    }
  }
  return {h, outside == 0};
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
