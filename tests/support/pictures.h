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

// Each pixel of a surface's 256x256 corner repeated 4x4 over the whole of it.
std::vector<unsigned char> stretchedCorner(const std::vector<unsigned char>& surface);

// The key text the module computes for a 1024x1024 surface.
std::string keyOf(const std::vector<unsigned char>& surface);

// 1024x1024 pixels of a replacement picture, different for each seed.
std::vector<unsigned char> replacementPixels(unsigned seed);

// A texture file as the module reads it, holding the pixels.
std::string textureFileBytes(const std::vector<unsigned char>& pixels);

}  // namespace testing_support
