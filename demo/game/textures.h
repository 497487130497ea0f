#pragma once
// The demo game's textures, drawn at run time in 16-bit 1-5-5-5 pixels, and the sharper
// picture a pack author would make of one of them.
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace demo {

struct Texture {
  const char* file;   // short name, for the pictures written
  const char* title;  // for people
};

// A brick wall, a checkerboard, a gradient with lettering.
extern const Texture kTextures[3];

// side x side pixels, top row first.
using Pixels16 = std::vector<std::uint16_t>;
Pixels16 drawTexture(int index);  // 256 x 256
Pixels16 drawSharpBrickWall();     // 1024 x 1024, for the pack

std::vector<unsigned char> toRgb(const std::uint16_t* pixels, int width, int height, int pitchPixels);

// GDI's description of a picture stored top row first, and the demo's bold lettering.
BITMAPINFO topDownBitmap(int width, int height, int bitsPerPixel);
HFONT boldFont(int height, DWORD quality);

// A 24-bit BMP that any picture program, and texlift convert, reads.
bool writeBmp(const std::string& path, const Pixels16& pixels, int side);

}  // namespace demo
