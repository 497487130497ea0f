#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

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


// Whole words of pixels at once where the channels leave room, one pixel at a time where
// they do not: either way each channel of every pixel as the plain average has it.
struct FormatCase {
  const char* name;
  PixelMasks masks;
};
TEXLIFT_PRINTS_AS_NAME(FormatCase)

std::uint32_t channelAverage(std::uint32_t mask, const std::uint32_t (&four)[4]) {
  if (mask == 0) return 0;
  const int shift = __builtin_ctz(mask);
  std::uint32_t sum = 0;
  for (const std::uint32_t p : four) sum += (p & mask) >> shift;
  return ((sum + 2) / 4) << shift;
}

std::uint32_t pixelOf(const std::vector<unsigned char>& rows, LONG pitch, int bytes, int x, int y) {
  std::uint32_t p = 0;
  std::memcpy(&p, rows.data() + y * pitch + x * bytes, static_cast<std::size_t>(bytes));
  return p;
}

class HalvingEveryPixel : public ::testing::TestWithParam<FormatCase> {};

TEST_P(HalvingEveryPixel, IsThePlainAverageOfEachChannel) {
  const PixelMasks& m = GetParam().masks;
  ASSERT_TRUE(canAverage(m));
  const int bytes = static_cast<int>(m.bits / 8);
  const std::uint32_t untouched =
      ~(m.red | m.green | m.blue | m.alpha) & (bytes == 2 ? 0xFFFFu : 0xFFFFFFFFu);
  std::uint32_t seed = 12345;
  for (const int side : {1, 3, 16}) {
    // Rows wider than their pixels, at odd offsets, filled with every bit pattern.
    const LONG abovePitch = 2 * side * bytes + 6;
    const LONG levelPitch = side * bytes + 2;
    std::vector<unsigned char> above(static_cast<std::size_t>(2 * side * abovePitch + 1));
    for (unsigned char& byte : above) {
      seed = seed * 1664525u + 1013904223u;
      byte = static_cast<unsigned char>(seed >> 24);
    }
    std::vector<unsigned char> level(static_cast<std::size_t>(side * levelPitch + 1), 0xA5);
    halveLevel(above.data() + 1, abovePitch, level.data() + 1, levelPitch, side, m);
    const std::vector<unsigned char> aboveRows(above.begin() + 1, above.end());
    const std::vector<unsigned char> levelRows(level.begin() + 1, level.end());
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const std::uint32_t four[4] = {pixelOf(aboveRows, abovePitch, bytes, 2 * x, 2 * y),
                                       pixelOf(aboveRows, abovePitch, bytes, 2 * x + 1, 2 * y),
                                       pixelOf(aboveRows, abovePitch, bytes, 2 * x, 2 * y + 1),
                                       pixelOf(aboveRows, abovePitch, bytes, 2 * x + 1, 2 * y + 1)};
        const std::uint32_t expected = (four[0] & untouched) | channelAverage(m.red, four) |
                                       channelAverage(m.green, four) |
                                       channelAverage(m.blue, four) | channelAverage(m.alpha, four);
        ASSERT_EQ(pixelOf(levelRows, levelPitch, bytes, x, y), expected)
            << std::hex << "side " << side << " at " << x << "," << y;
      }
      // Nothing beyond the level's own pixels is written.
      for (LONG at = side * bytes; at < levelPitch; ++at) {
        ASSERT_EQ(levelRows[static_cast<std::size_t>(y * levelPitch + at)], 0xA5) << y;
      }
    }
  }
}

const FormatCase kFormats[] = {
    {"x_5_5_5", k555},
    {"1_5_5_5", k1555},
    {"5_6_5", k565},
    {"5_6_5_blue_on_top", {16, 0x001F, 0x07E0, 0xF800, 0}},
    {"4_4_4_4", k4444},
    {"4_4_4_4_alpha_lowest", {16, 0xF000, 0x0F00, 0x00F0, 0x000F}},
    {"8_3_3_2", {16, 0x00E0, 0x001C, 0x0003, 0xFF00}},
    {"x_4_4_4_with_a_gap", {16, 0x0F00, 0x00F0, 0x000F, 0}},
    // A one-bit channel between two others leaves no room: one pixel at a time.
    {"5_1_10_one_bit_between", {16, 0xF800, 0x0400, 0x03FF, 0}},
    {"1_15_alpha_between", {16, 0x7C00, 0x0200, 0x01FF, 0x8000}},
    {"8_8_8_8", {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}},
    {"x_8_8_8", {32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0}},
    {"2_10_10_10", {32, 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000}},
    {"10_10_10_2_alpha_lowest", {32, 0xFFC00000, 0x003FF000, 0x00000FFC, 0x00000003}},
    {"8_8_8_top_channel_to_bit_31", {32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0}},
    {"32_bits_one_bit_between", {32, 0xFFFF0000, 0x00008000, 0x00007FFF, 0}},
};
INSTANTIATE_TEST_SUITE_P(Formats, HalvingEveryPixel, ::testing::ValuesIn(kFormats), CaseName());

}  // namespace
