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
