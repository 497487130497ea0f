// The tool's pixels: 8-bit channels packed to the module's 16-bit fields, rounded as the
// tool has always rounded them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "picture.h"

namespace {

// The rounding convert made its files with: a float quotient rounded half away from zero.
int roundedAsBefore(int value, int top) {
  return std::clamp(static_cast<int>(std::lround(static_cast<float>(value) *
                                                 static_cast<float>(top) / 255.0f)),
                    0, top);
}

TEST(PackPixels, EveryValueOfEveryChannelRoundsAsTheFloatRoundingDid) {
  for (const tool::PixelFormat format : {tool::PixelFormat::x555, tool::PixelFormat::r565}) {
    const bool r565 = format == tool::PixelFormat::r565;
    // Each channel takes every value once, in a different order, so that no field can stand
    // in for another.
    tool::Picture picture;
    picture.width = 256;
    picture.height = 1;
    for (int v = 0; v < 256; ++v) {
      picture.rgb.push_back(static_cast<unsigned char>(v));
      picture.rgb.push_back(static_cast<unsigned char>(255 - v));
      picture.rgb.push_back(static_cast<unsigned char>(v * 7 % 256));
    }
    std::vector<unsigned char> pixels(512);
    tool::packPixels(picture, format, false, pixels.data(), 512);
    for (int v = 0; v < 256; ++v) {
      const int value = pixels[2 * v] | pixels[2 * v + 1] << 8;
      const int expected = roundedAsBefore(v, 31) << (r565 ? 11 : 10) |
                           roundedAsBefore(255 - v, r565 ? 63 : 31) << 5 |
                           roundedAsBefore(v * 7 % 256, 31);
      ASSERT_EQ(value, expected) << (r565 ? "565" : "555") << ", value " << v;
    }
  }
}

}  // namespace
