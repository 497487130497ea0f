#pragma once
// The game's textures for the tests and the demo: 256x256 pictures of 16-bit 1-5-5-5
// pixels, drawn at run time, and the surfaces the module sees once the game has drawn them.
#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

constexpr int kPictureCount = 3;  // a brick wall, a checkerboard, a gradient with a pattern

std::uint16_t picturePixel(int picture, int x, int y);

// Draws the picture into the top-left 256x256 pixels of rows `pitch` bytes apart.
void drawPicture(int picture, void* pixels, long pitch);

// A fresh, zero-filled 1024x1024 surface (rows 2,048 bytes apart) with the picture drawn.
std::vector<unsigned char> surfaceWithPicture(int picture);

// Each pixel of a 1024x1024 surface's 256x256 corner repeated 4x4 over the whole of it.
std::vector<unsigned char> stretchedCorner(const std::vector<unsigned char>& surface,
                                           int pixelBytes = 2);

// A 256x256 picture of packed rows in the top-left corner of a zero-filled 1024x1024 surface.
std::vector<unsigned char> inCorner(const std::vector<unsigned char>& picture,
                                    int pixelBytes = 2);

// Where a pixel format's channels lie.
struct PixelLayout {
  int bytes;
  std::uint32_t red, green, blue, alpha;
};
constexpr PixelLayout kLayout1555{2, 0x7C00, 0x03E0, 0x001F, 0x8000};
// The replacement files' pixels, which hold no alpha.
constexpr PixelLayout kLayout555{2, 0x7C00, 0x03E0, 0x001F, 0};
constexpr PixelLayout kLayout8888{4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

// Pixels of one layout in another, each channel scaled from its mask's width to the other's,
// rounded; a channel the first has not is full (an alpha channel opaque).
std::vector<unsigned char> converted(const std::vector<unsigned char>& pixels,
                                     const PixelLayout& from, const PixelLayout& to);

// The picture as 256x256 packed rows of its 16-bit pixels.
std::vector<unsigned char> pictureBytes(int picture);

// The key text the module computes for a 1024x1024 surface.
std::string keyOf(const std::vector<unsigned char>& surface);

// 1024x1024 pixels of a replacement picture, different for each seed.
std::vector<unsigned char> replacementPixels(unsigned seed);

// A texture file as the module reads it, holding the pixels.
std::string textureFileBytes(const std::vector<unsigned char>& pixels);

}  // namespace testing_support
