#pragma once
// PNG files as an image editor saves them, for the tests of PNG entries, and the test's own
// idea of the pixels a surface of any format must get from one: each channel's nearest level.
#include <cstdint>
#include <string>
#include <vector>

#include "pictures.h"

namespace testing_support {

// 1024x1024 RGBA pixels, different for each seed, whose alpha runs through every value.
std::vector<unsigned char> picturePixels(unsigned seed);

// An 8-bit PNG of colour type 2 (RGB, the alpha dropped) or 6 (RGBA) of those pixels, its
// stream in chunks of 8 KiB as libpng writes it.
std::string pngFileBytes(const std::vector<unsigned char>& rgba, int width, int height,
                         int colour = 6);

// The RGBA pixels in a layout's format, packed rows: each channel v as round(v * top / 255),
// the alpha into the alpha bits; with colour type 2 the alpha taken as full.
std::vector<unsigned char> inLayout(const std::vector<unsigned char>& rgba,
                                    const PixelLayout& layout, bool opaque = false);

}  // namespace testing_support
