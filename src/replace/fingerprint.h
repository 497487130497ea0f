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

// The key a picture of the game's has on a fresh, zero-filled 1024x1024 surface of its
// format that holds it in its top-left corner: that surface's first kTextureBytes read flat,
// in rows of 1024 pixels. The picture is side x side pixels of bytesPerPixel (2, 3 or 4)
// bytes, its rows pitch bytes apart; only the picture is read, the zeros need no memory.
std::uint32_t pictureKey(const void* picture, std::int32_t pitch, int side,
                         int bytesPerPixel) noexcept;

// One pass over a 1024x1024 surface of 16-bit pixels in rows of 2,048 bytes: its fingerprint,
// and whether everything beyond the top-left 256x256 is still zero, as on a fresh surface.
struct TextureScan {
  std::uint32_t all;
  bool outsideIsZero;
};
TextureScan scanTexture(const void* pixels) noexcept;
