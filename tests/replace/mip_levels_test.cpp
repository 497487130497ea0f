#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "case_name.h"
#include "replace/mip_levels.h"

namespace {

using testing_support::CaseName;

struct AverageCase {
  const char* name;
  PixelMasks masks;
  std::uint16_t four[4];  // top left, top right, bottom left, bottom right
  std::uint16_t made;
};
TEXLIFT_PRINTS_AS_NAME(AverageCase)

constexpr PixelMasks k555{16, 0x7C00, 0x03E0, 0x001F, 0};
constexpr PixelMasks k1555{16, 0x7C00, 0x03E0, 0x001F, 0x8000};
constexpr PixelMasks k565{16, 0xF800, 0x07E0, 0x001F, 0};
constexpr PixelMasks k4444{16, 0x0F00, 0x00F0, 0x000F, 0xF000};

class Halving : public ::testing::TestWithParam<AverageCase> {};

TEST_P(Halving, EachChannelIsTheRoundedAverageOfItsFour) {
  const AverageCase& c = GetParam();
  std::uint16_t above[4] = {c.four[0], c.four[1], c.four[2], c.four[3]};  // two rows of two
  std::uint16_t made = 0;
  halveLevel(above, 4, &made, 2, 1, c.masks);
  EXPECT_EQ(made, c.made) << std::hex << made;
}

const AverageCase kAverages[] = {
    // 31, 0, 0, 0 of red: 31/4 rounds to 8; 1, 1, 0, 0 of blue rounds up to 1.
    {"5_5_5", k555, {0x7C00, 0, 0x0001, 0x0001}, 0x2001},
    {"5_5_5_bit_15_kept_from_the_first", k555, {0x8000, 0, 0, 0}, 0x8000},
    {"1_5_5_5_two_of_four_opaque", k1555, {0x8000, 0x8000, 0, 0}, 0x8000},
    {"1_5_5_5_one_of_four_opaque", k1555, {0x8000, 0, 0, 0}, 0x0000},
    {"5_6_5_green_of_six_bits", k565, {0x07E0, 0x07E0, 0x07E0, 0}, 0x05E0},
    {"5_6_5_red_does_not_reach_green", k565, {0xF800, 0xF800, 0xF800, 0xF800}, 0xF800},
    {"4_4_4_4_alpha_averaged_like_a_colour", k4444, {0xF000, 0x1000, 0, 0}, 0x4000},
    {"4_4_4_4_all_channels", k4444, {0x1234, 0x1234, 0x5678, 0x5678}, 0x3456},
};
INSTANTIATE_TEST_SUITE_P(Formats, Halving, ::testing::ValuesIn(kAverages), CaseName());

TEST(Halving, ALevelIsMadeFromTheFourPixelsAboveEachOfIts) {
  // A 4x4 level above: each 2x2 block one colour, the level below those four colours.
  std::uint16_t above[4][4];
  const std::uint16_t blocks[2][2] = {{0x001F, 0x03E0}, {0x7C00, 0x7FFF}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) above[y][x] = blocks[y / 2][x / 2];
  }
  std::uint16_t level[2][2] = {};
  halveLevel(above, 8, level, 4, 2, k555);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 2; ++x) EXPECT_EQ(level[y][x], blocks[y][x]) << x << "," << y;
  }
}

TEST(Halving, OnlyFormatsOfRgbChannelsThatDoNotOverlapAreAveraged) {
  const std::pair<PixelMasks, bool> formats[] = {
      {k555, true},
      {k565, true},
      {k4444, true},
      {{32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000}, true},
      {{8, 0xE0, 0x1C, 0x03, 0}, false},              // 8 bits
      {{16, 0xF800, 0x0FE0, 0x001F, 0}, false},       // red and green overlap
      {{16, 0xA800, 0x07E0, 0x001F, 0}, false},       // red not one run of bits
      {{16, 0x7C00, 0x03E0, 0, 0}, false},            // no blue
      {{16, 0x7C0000, 0x03E0, 0x001F, 0}, false},     // red beyond 16 bits
      {{}, false},                                    // not RGB at all
  };
  for (const auto& [masks, averaged] : formats) {
    EXPECT_EQ(canAverage(masks), averaged) << std::hex << masks.bits << " " << masks.red << " "
                                           << masks.green << " " << masks.blue << " "
                                           << masks.alpha;
  }
}

}  // namespace
