// The tool's pixels: 8-bit channels packed to the module's 16-bit fields, rounded as the
// tool has always rounded them, and the report's scaled-down pictures, each 4x4 block of the
// texture's fields averaged.
#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "picture.h"
#include "scratch.h"
#include "tool_files.h"

namespace {

using namespace testing_support;
using namespace tool_testing;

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

// The report's picture of a texture, as the page shows it: each 4x4 block of 16-bit fields
// averaged channel by channel and rounded, worked out here the plain way.
std::vector<unsigned char> averagedBlocks(const Pixels& pixels, bool r565) {
  const int shifts[3] = {r565 ? 11 : 10, 5, 0};
  const int maxima[3] = {31, r565 ? 63 : 31, 31};
  std::vector<unsigned char> rgb;
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      for (int c = 0; c < 3; ++c) {
        int sum = 0;
        for (int dy = 0; dy < 4; ++dy) {
          for (int dx = 0; dx < 4; ++dx) {
            const std::size_t at = static_cast<std::size_t>(y * 4 + dy) * 2048 + (x * 4 + dx) * 2;
            sum += (pixels[at] | pixels[at + 1] << 8) >> shifts[c] & maxima[c];
          }
        }
        rgb.push_back(static_cast<unsigned char>((sum * 255 + maxima[c] * 8) / (maxima[c] * 16)));
      }
    }
  }
  return rgb;
}

TEST(ReportPictures, AverageEachBlockFieldByField) {
  // Random fields, the unused top bit of 1-5-5-5 among them, and blocks of the largest
  // fields, whose sums are the largest: no field's sum may reach into its neighbour's.
  std::mt19937 random(7);
  Pixels pixels(2 << 20);
  for (unsigned char& byte : pixels) byte = static_cast<unsigned char>(random());
  for (int y = 0; y < 64; ++y) std::fill_n(pixels.begin() + y * 2048, 128, 0xFF);
  ScratchFolder folder;
  folder.write("pack/a.bmp", convertedFileBytes(pixels, false));
  folder.write("pack/b.bmp", convertedFileBytes(pixels, true));
  folder.write("pack/config.cfg", "1a = a.bmp\n2b = b.bmp\n");
  const ChildResult run = texlift(folder, {"report", "pack"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  for (const bool r565 : {false, true}) {
    const std::string png = readBytes(folder.path() / "pack/report-pictures" /
                                      (r565 ? "file-2.png" : "file-1.png"));
    int width = 0, height = 0, channels = 0;
    unsigned char* shown = stbi_load_from_memory(reinterpret_cast<const unsigned char*>(png.data()),
                                                 static_cast<int>(png.size()), &width, &height,
                                                 &channels, 3);
    ASSERT_NE(shown, nullptr);
    const std::vector<unsigned char> expected = averagedBlocks(pixels, r565);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), shown)) << (r565 ? "565" : "555");
    stbi_image_free(shown);
  }
}

}  // namespace
