#pragma once
// Replacement texture files: one 1024x1024 picture of 16-bit pixels in a fixed form of the
// Windows BMP format. Bytes 0-13 are the file header, 14-53 the info header, 54-69 four
// masks (red, green, blue, alpha) and the pixel area starts at byte 70, first stored row at
// the top of the surface. The reader looks only at biCompression (3), biBitCount (16),
// biWidth (1024) and biHeight (1024), in that order, and always takes pixels from byte 70.
#include <cstddef>
#include <cstdint>

#include "replace/mip_levels.h"
#include "replace/texture_constants.h"

constexpr std::size_t kTextureHeaderBytes = 54;
constexpr std::size_t kTexturePixelOffset = 70;
constexpr std::size_t kTextureFileBytes = kTexturePixelOffset + kTextureBytes;

constexpr const char* kWrongFormatMessage = "Wrong bitmap format. Must be 1024x1024 16bpp";

// The first header field that ends the game, in the order the reader tests them.
enum class TextureHeaderFault { none, shortHeader, compression, bitCount, width, height };

struct TextureHeaderCheck {
  TextureHeaderFault fault;
  std::int32_t value;  // the field as the file holds it (for a short header: bytes held)
};

TextureHeaderCheck checkTextureHeader(const unsigned char* header, std::size_t bytes) noexcept;

// Where a 16-bit pixel's red, green and blue bits lie, as the surface's pixel format says.
constexpr PixelMasks kMasks1555{16, 0x7C00, 0x03E0, 0x001F, 0x8000};

// The 70 bytes that dumpTexture writes in front of the pixels, with the masks given; the
// alpha mask is the bits of the 16 that none of the three uses (0x8000 for 1-5-5-5).
void writeTextureFileHeader(unsigned char (&header)[kTexturePixelOffset],
                            PixelMasks masks = kMasks1555) noexcept;

// Copies the file's pixel area over the kTextureBytes at pixels; false, and the surface left
// alone, when the file does not open, so that a caller needs no test of its own first. A
// wrong header ends the process with kWrongFormatMessage, the surface untouched. Surface
// bytes that a short file does not hold keep what they held, and *whole, when given, tells
// whether the file held every pixel. Safe on several threads at once.
// masks, when given, gets the red, green and blue masks the file declares.
bool loadReplacementTexture(const char* path, void* pixels, bool* whole = nullptr,
                            PixelMasks* masks = nullptr) noexcept;

// The same, told apart: a file read whole before in this game whose header is wrong now was
// written anew while the game runs; it does not stop the game and leaves pixels alone.
enum class TextureFileRead { read, unopened, keptAsItWas };
TextureFileRead readReplacementTexture(const char* path, void* pixels, bool* whole = nullptr,
                                       PixelMasks* masks = nullptr) noexcept;

// Writes the kTextureBytes at pixels as a texture file that declares the surface's masks, or,
// for a 32-bit surface, its 1024x1024 pixels of 4 bytes in a file of that format; a path that
// cannot be created writes nothing and gives false.
bool dumpTexture(const char* path, const void* pixels, PixelMasks masks = kMasks1555) noexcept;

// Appends text verbatim to logi.log in the current directory.
void appendLog(const char* text) noexcept;
