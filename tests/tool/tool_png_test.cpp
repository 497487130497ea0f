// The tool's PNG files: the module's own decoder, which the tool reads them with, reads every
// sound file of each colour type, depth and layout to the pixels and alpha stb reads it to,
// and refuses a damaged one, which convert then leaves to stb; the files the tool writes are
// whole PNG files that read back to their pixels.
#include <gtest/gtest.h>

#include <stb_image.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "case_name.h"
#include "picture.h"
#include "png_reader.h"

namespace {

using testing_support::CaseName;
using Bytes = std::vector<unsigned char>;

// A PNG file as other programs write them, of random pixels.
struct PngCase {
  const char* name;
  int colour;  // PNG colour type: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
  int depth = 8;
  bool sound = true;  // the module's decoder takes it
  bool interlaced = false;
  int pieces = 1;                   // IDAT chunks the stream is cut into
  std::vector<std::string> chunks = {};  // before the stream: tRNS, PLTE, gAMA, tEXt, Xbcd
  bool opaque = false;              // every alpha at full cover
  int badFilter = -1;               // a row with filter type 5
  bool badChecksum = false;         // the stream's Adler-32 wrong
  bool cut = false;                 // the stream's last bytes missing
};
TEXLIFT_PRINTS_AS_NAME(PngCase)

constexpr int kWidth = 37, kHeight = 23;

int channelsOf(int colour) {
  switch (colour) {
    case 0: case 3: return 1;
    case 4: return 2;
    case 2: return 3;
    default: return 4;
  }
}

void putBig(Bytes& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(value >> (24 - 8 * i)));
}

void chunk(Bytes& png, const char* type, const Bytes& data) {
  putBig(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t at = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  putBig(png, static_cast<std::uint32_t>(crc32(0, &png[at], static_cast<uInt>(data.size() + 4))));
}

Bytes pngOf(const PngCase& shape) {
  std::mt19937 random(static_cast<unsigned>(shape.colour * 100 + shape.depth));
  const int channels = channelsOf(shape.colour);
  // The rows of each pass (one pass when not interlaced), each behind its filter byte.
  Bytes rows;
  const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                            {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  for (int pass = 0; pass < (shape.interlaced ? 7 : 1); ++pass) {
    const int* p = shape.interlaced ? passes[pass] : passes[6];
    const int width = shape.interlaced ? (kWidth - p[0] + p[2] - 1) / p[2] : kWidth;
    const int height = shape.interlaced ? (kHeight - p[1] + p[3] - 1) / p[3] : kHeight;
    if (width == 0) continue;
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * channels * shape.depth + 7) / 8;
    for (int y = 0; y < height; ++y) {
      rows.push_back(static_cast<unsigned char>(y == shape.badFilter ? 5 : y % 5));
      for (std::size_t i = 0; i < rowBytes; ++i) {
        const bool alpha = shape.colour == 6 && shape.depth == 8 && i % 4 == 3;
        rows.push_back(alpha && shape.opaque ? 255 : static_cast<unsigned char>(random()));
      }
      if (shape.opaque) rows[rows.size() - rowBytes - 1] = 0;  // no filter to move the alpha
    }
  }
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  Bytes stream(size);
  compress2(stream.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 6);
  stream.resize(size);
  if (shape.badChecksum) stream.back() ^= 1;
  if (shape.cut) stream.resize(stream.size() - 6);
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  putBig(header, kWidth);
  putBig(header, kHeight);
  header.insert(header.end(), {static_cast<unsigned char>(shape.depth),
                               static_cast<unsigned char>(shape.colour), 0, 0,
                               static_cast<unsigned char>(shape.interlaced)});
  chunk(png, "IHDR", header);
  for (const std::string& type : shape.chunks) {
    Bytes data;
    if (type == "PLTE") {
      for (int i = 0; i < 256 * 3; ++i) data.push_back(static_cast<unsigned char>(random()));
    } else if (type == "tRNS") {
      data.assign(shape.colour == 3 ? 100 : shape.colour == 2 ? 6 : 2, 0);
      for (unsigned char& byte : data) byte = static_cast<unsigned char>(random());
    } else if (type == "gAMA") {
      putBig(data, 45455);
    } else {
      data.assign({'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'});
    }
    chunk(png, type.c_str(), data);
  }
  for (int piece = 0; piece < shape.pieces; ++piece) {
    const std::size_t from = stream.size() * piece / shape.pieces;
    const std::size_t to = stream.size() * (piece + 1) / shape.pieces;
    chunk(png, "IDAT", Bytes(stream.begin() + from, stream.begin() + to));
  }
  chunk(png, "IEND", {});
  return png;
}

// What stb reads of a picture file: its pixels as RGB, and whether an alpha, a transparent
// colour's among them, was below full cover.
std::optional<tool::Picture> readByStb(const Bytes& png) {
  int width = 0, height = 0, channels = 0;
  const int size = static_cast<int>(png.size());
  unsigned char* decoded = stbi_load_from_memory(png.data(), size, &width, &height, &channels, 4);
  if (decoded == nullptr) return std::nullopt;
  tool::Picture picture;
  picture.width = width;
  picture.height = height;
  for (int i = 0; i < width * height; ++i) {
    picture.rgb.insert(picture.rgb.end(), decoded + i * 4, decoded + i * 4 + 3);
    picture.transparent = picture.transparent || decoded[i * 4 + 3] != 255;
  }
  stbi_image_free(decoded);
  return picture;
}

class PngFiles : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngFiles, ReadToTheSamePixelsAsStbReadsThem) {
  const PngCase& shape = GetParam();
  const Bytes png = pngOf(shape);
  tool::Picture own;
  EXPECT_EQ(tool::readPng(png, own) == png::Fault::none, shape.sound);
  const std::optional<tool::Picture> expected = readByStb(png);
  tool::Picture read;
  std::string reason;
  ASSERT_EQ(tool::decodePicture(png, std::nullopt, read, reason), expected.has_value()) << reason;
  if (!expected) return;
  EXPECT_EQ(read.width, expected->width);
  EXPECT_EQ(read.height, expected->height);
  EXPECT_EQ(read.transparent, expected->transparent);
  EXPECT_TRUE(read.rgb == expected->rgb);
}

const PngCase kPngCases[] = {
    {.name = "rgb", .colour = 2},
    {.name = "rgba", .colour = 6},
    {.name = "rgba_opaque", .colour = 6, .opaque = true},
    {.name = "rgb_in_pieces", .colour = 2, .pieces = 3},
    {.name = "rgba_in_pieces", .colour = 6, .pieces = 7},
    {.name = "rgb_with_ancillary_chunks", .colour = 2, .chunks = {"gAMA", "tEXt"}},
    {.name = "rgb_with_a_transparent_colour", .colour = 2, .chunks = {"tRNS"}},
    {.name = "rgb_with_a_suggested_palette", .colour = 2, .chunks = {"PLTE"}},
    {.name = "rgb_with_an_unknown_critical_chunk", .colour = 2, .sound = false,
     .chunks = {"Xbcd"}},
    {.name = "rgb_interlaced", .colour = 2, .interlaced = true},
    {.name = "rgba_interlaced", .colour = 6, .interlaced = true},
    {.name = "rgb_16_bits", .colour = 2, .depth = 16},
    {.name = "rgba_16_bits", .colour = 6, .depth = 16},
    {.name = "grey", .colour = 0},
    {.name = "grey_2_bits", .colour = 0, .depth = 2},
    {.name = "grey_and_alpha", .colour = 4},
    {.name = "palette", .colour = 3, .chunks = {"PLTE"}},
    {.name = "palette_4_bits_transparent", .colour = 3, .depth = 4,
     .chunks = {"PLTE", "tRNS"}},
    {.name = "grey_1_bit", .colour = 0, .depth = 1},
    {.name = "grey_4_bits_transparent", .colour = 0, .depth = 4, .chunks = {"tRNS"}},
    {.name = "grey_transparent", .colour = 0, .chunks = {"tRNS"}},
    {.name = "grey_16_bits_transparent", .colour = 0, .depth = 16, .chunks = {"tRNS"}},
    {.name = "grey_and_alpha_16_bits", .colour = 4, .depth = 16},
    {.name = "grey_and_alpha_interlaced", .colour = 4, .interlaced = true},
    {.name = "rgb_16_bits_transparent", .colour = 2, .depth = 16, .chunks = {"tRNS"}},
    {.name = "rgba_16_bits_interlaced", .colour = 6, .depth = 16, .interlaced = true},
    {.name = "palette_1_bit", .colour = 3, .depth = 1, .chunks = {"PLTE"}},
    {.name = "palette_2_bits_interlaced", .colour = 3, .depth = 2, .interlaced = true,
     .chunks = {"PLTE", "tRNS"}},
    {.name = "palette_in_pieces", .colour = 3, .pieces = 5, .chunks = {"PLTE"}},
    {.name = "palette_without_its_palette", .colour = 3, .sound = false},
    {.name = "rgb_an_unknown_filter", .colour = 2, .sound = false, .badFilter = 9},
    {.name = "rgb_a_wrong_checksum", .colour = 2, .sound = false, .badChecksum = true},
    {.name = "rgb_cut_short", .colour = 2, .sound = false, .cut = true},
};
INSTANTIATE_TEST_SUITE_P(Png, PngFiles, ::testing::ValuesIn(kPngCases), CaseName());

// Alpha as well, of every sound file: the module puts it into a 1-5-5-5 or 4-4-4-4 texture.
TEST(PngFiles, DecodeToTheSameAlphaAsStbReadsThem) {
  for (const PngCase& shape : kPngCases) {
    if (!shape.sound) continue;
    const Bytes png = pngOf(shape);
    int width = 0, height = 0, channels = 0;
    std::vector<unsigned char> rgba;
    ASSERT_EQ(tool::readPngRgba(png, width, height, rgba), png::Fault::none) << shape.name;
    unsigned char* byStb = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &width,
                                                 &height, &channels, 4);
    ASSERT_NE(byStb, nullptr) << shape.name;
    EXPECT_TRUE(std::memcmp(byStb, rgba.data(), rgba.size()) == 0) << shape.name;
    stbi_image_free(byStb);
  }
}

TEST(PngFiles, WrittenWholeAndReadBackToTheirPixels) {
  std::mt19937 random(3);
  tool::Picture picture;
  picture.width = 301;
  picture.height = 7;
  for (int i = 0; i < picture.width * picture.height * 3; ++i) {
    picture.rgb.push_back(static_cast<unsigned char>(random()));
  }
  Bytes png;
  std::string reason;
  ASSERT_TRUE(tool::encodePng(picture, png, reason)) << reason;
  // Each chunk's CRC, which browsers and libpng check and stb does not, up to IEND.
  std::size_t at = 8;
  std::string types;
  while (at + 12 <= png.size()) {
    const std::uint32_t length = png[at] << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3];
    ASSERT_LE(at + 12 + length, png.size());
    const uLong crc = crc32(0, &png[at + 4], length + 4);
    const std::uint32_t stored = png[at + 8 + length] << 24 | png[at + 9 + length] << 16 |
                                 png[at + 10 + length] << 8 | png[at + 11 + length];
    types += std::string(reinterpret_cast<const char*>(&png[at + 4]), 4) + " ";
    EXPECT_EQ(stored, crc) << types;
    at += 12 + length;
  }
  EXPECT_EQ(types, "IHDR IDAT IEND ");
  EXPECT_EQ(at, png.size());
  for (const bool own : {true, false}) {
    tool::Picture read;
    const std::optional<tool::Picture> byStb = readByStb(png);
    ASSERT_TRUE(own ? tool::readPng(png, read) == png::Fault::none : byStb.has_value());
    if (!own) read = *byStb;
    EXPECT_EQ(read.width, picture.width);
    EXPECT_EQ(read.height, picture.height);
    EXPECT_TRUE(read.rgb == picture.rgb) << (own ? "by the tool's reader" : "by stb");
  }
}

}  // namespace
