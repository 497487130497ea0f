#include "replace/fingerprint.h"

#include <cstring>

namespace {

std::uint32_t wordAt(const unsigned char* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);  // x86 is little-endian, as the key demands
  return word;
}

}  // namespace

std::uint32_t textureFingerprint(const void* words, std::int32_t byteCount) noexcept {
  if (words == nullptr) return 0;
  const auto* bytes = static_cast<const unsigned char*>(words);
  std::uint32_t h = wordAt(bytes);
  const std::int32_t wordCount = byteCount / 4;
  for (std::int32_t i = 1; i < wordCount; ++i) {
    h = (wordAt(bytes + 4 * static_cast<std::size_t>(i)) + (h >> 29) + (h >> 17)) ^ (h << 3);
  }
  return h;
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
