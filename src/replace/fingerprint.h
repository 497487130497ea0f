#pragma once
#include <cstdint>

// The 32-bit fingerprint of a run of pixel bytes, read as little-endian 32-bit words. The
// first word is the start value; every further word w mixes in as
//   h = (w + (h >> 29) + (h >> 17)) ^ (h << 3).
// A remainder of 1 to 3 bytes is not read; word 0 is read whatever the count. Null gives 0.
std::uint32_t textureFingerprint(const void* words, std::int32_t byteCount) noexcept;

// The key text: the fingerprint in lower-case hexadecimal without leading zeros, as "%x"
// prints it, in a zero-filled buffer the size of a catalogue key.
constexpr int kKeyTextSize = 20;
void writeKeyText(std::uint32_t fingerprint, char (&text)[kKeyTextSize]) noexcept;

// Three fingerprints of one 1024x1024 surface of 16-bit pixels in rows of 2,048 bytes, in
// one pass: of all of it; of the game's 256x256 corner with every other word taken as zero,
// which is the key the corner has on a fresh, zero-filled surface; and of everything but the
// corner, the corner's words taken as zero.
struct TextureFingerprints {
  std::uint32_t all;
  std::uint32_t corner;
  std::uint32_t outside;
};
TextureFingerprints textureFingerprints(const void* pixels) noexcept;
