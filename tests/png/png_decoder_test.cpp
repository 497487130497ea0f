// The PNG decoder on files made to the byte: a palette picture takes its colours and its
// transparency from PLTE and tRNS, and a pixel that names a colour beyond the palette, a
// chunk that runs past the file or a picture larger than the caller takes is a fault, never
// a read outside the bytes. Every colour type against stb: tool_png_test.cpp.
#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

#include "png/png_decoder.h"

namespace {

using Bytes = std::vector<unsigned char>;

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

bool inflateWhole(const unsigned char* stream, std::size_t streamSize, unsigned char* out,
                  std::size_t size) {
  uLongf got = static_cast<uLongf>(size);
  return uncompress(out, &got, stream, static_cast<uLong>(streamSize)) == Z_OK && got == size;
}

// A 2x1 palette picture of 8 bits whose pixels name the given colours of a two-colour
// palette, the first colour half transparent.
Bytes palettePng(unsigned char first, unsigned char second) {
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes header;
  putBig(header, 2);
  putBig(header, 1);
  header.insert(header.end(), {8, 3, 0, 0, 0});
  chunk(png, "IHDR", header);
  chunk(png, "PLTE", {10, 20, 30, 200, 210, 220});
  chunk(png, "tRNS", {128});
  const Bytes rows = {0, first, second};
  uLongf size = compressBound(3);
  Bytes stream(size);
  compress(stream.data(), &size, rows.data(), 3);
  stream.resize(size);
  chunk(png, "IDAT", stream);
  chunk(png, "IEND", {});
  return png;
}

png::Fault decoded(const Bytes& png, Bytes& rgba, std::uint64_t mostPixels = 4) {
  Bytes work(64 + png.size());
  rgba.assign(8, 0xEE);
  return png::decode(png.data(), png.size(), inflateWhole, mostPixels, work.data(), work.size(),
                     rgba.data(), rgba.size());
}

TEST(PngDecoder, APaletteGivesItsColoursAndTheirAlpha) {
  Bytes rgba;
  ASSERT_EQ(decoded(palettePng(0, 1), rgba), png::Fault::none);
  EXPECT_EQ(rgba, (Bytes{10, 20, 30, 128, 200, 210, 220, 255}));
}

TEST(PngDecoder, APixelBeyondThePaletteIsAFault) {
  Bytes rgba;
  EXPECT_EQ(decoded(palettePng(0, 2), rgba), png::Fault::palette);
}

TEST(PngDecoder, AChunkPastTheFilesEndIsAFault) {
  Bytes png = palettePng(0, 1);
  png.resize(png.size() - 14);  // IEND gone, and the end of IDAT
  Bytes rgba;
  EXPECT_EQ(decoded(png, rgba), png::Fault::chunks);
}

TEST(PngDecoder, APictureLargerThanTheCallerTakesIsNotDecoded) {
  Bytes rgba;
  EXPECT_EQ(decoded(palettePng(0, 1), rgba, 1), png::Fault::tooLarge);
  EXPECT_EQ(rgba, Bytes(8, 0xEE)) << "nothing written";
}

}  // namespace
