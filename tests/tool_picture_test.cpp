// The pack author's picture commands: key --image, convert and preview, on pictures the
// tests make for themselves.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "case_name.h"
#include "child_process.h"
#include "pictures.h"
#include "replace/texture_file.h"
#include "scratch.h"

namespace {

using namespace testing_support;
using Pixels = std::vector<unsigned char>;

int expand5(int value) { return value << 3 | value >> 2; }

// A 24-bit BMP (bottom row first, as other programs write them) of 16-bit 1-5-5-5 pixels,
// each channel expanded to 8 bits, so that packing it again gives the same pixels.
std::string bmpOf(const Pixels& pixels, int width, int height, int pitch) {
  const int rowBytes = (width * 3 + 3) & ~3;
  std::string file(54 + static_cast<std::size_t>(rowBytes) * height, '\0');
  auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, static_cast<std::uint32_t>(file.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint16_t value;
      std::memcpy(&value, &pixels[static_cast<std::size_t>(y) * pitch + x * 2], 2);
      const std::size_t at = 54 + static_cast<std::size_t>(height - 1 - y) * rowBytes + x * 3;
      file[at + 0] = static_cast<char>(expand5(value & 31));
      file[at + 1] = static_cast<char>(expand5(value >> 5 & 31));
      file[at + 2] = static_cast<char>(expand5(value >> 10 & 31));
    }
  }
  return file;
}

// 1024x1024 pixels that differ from row to row and column to column, top bit clear.
Pixels texturePixels() {
  Pixels pixels = replacementPixels(5);
  for (std::size_t i = 1; i < pixels.size(); i += 2) pixels[i] &= 0x7F;
  return pixels;
}

ChildResult texlift(const ScratchFolder& folder, const std::vector<std::string>& arguments) {
  const WorkingDirectory inside(folder.path());
  return runChild(siblingProgram("texlift"), arguments);
}

// A picture saved as a 24-bit BMP and packed again must give the same key as the game's own 16-bit
// pixels in a surface. This holds because bmpOf widens the channels in a way that packing undoes.
TEST(KeyOfImage, IsTheKeyOfTheGamesPictureInAFreshSurface) {
  ScratchFolder folder;
  for (int picture = 0; picture < kPictureCount; ++picture) {
    // 256 rows of 512 bytes, which is 256 pixels of two bytes each.
    Pixels drawn(256 * 512);
    drawPicture(picture, drawn.data(), 512);
    folder.write("picture.bmp", bmpOf(drawn, 256, 256, 512));
    const ChildResult run = texlift(folder, {"key", "--image", "picture.bmp"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.output, keyOf(surfaceWithPicture(picture)) + "\n") << "picture " << picture;
  }
}

TEST(KeyOfImage, OnlyTheGamesTextureSize) {
  ScratchFolder folder;
  folder.write("small.bmp", bmpOf(Pixels(100 * 200), 100, 100, 200));
  const ChildResult run = texlift(folder, {"key", "--image", "small.bmp"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find("is 100x100; the game's textures are 256x256"), std::string::npos)
      << run.errors;
}

TEST(Convert, APictureOfTheTextureSizeKeepsEveryPixel) {
  ScratchFolder folder;
  const Pixels pixels = texturePixels();
  folder.write("in.bmp", bmpOf(pixels, 1024, 1024, 2048));
  const ChildResult run = texlift(folder, {"convert", "in.bmp", "out.bmp"});
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_TRUE(readBytes(folder.path() / "out.bmp") == textureFileBytes(pixels))
      << "the module's layout: 70 header bytes, then the top row first";
}

// White tells the two formats apart: it packs to 0xFFFF in 5-6-5 but to 0x7FFF in 5-5-5, where
// byte 71 would be 0x7F.
TEST(Convert, Format565DeclaresItsMasks) {
  ScratchFolder folder;
  folder.write("in.bmp", bmpOf(Pixels(256 * 512, 0xFF), 256, 256, 512));
  ASSERT_EQ(texlift(folder, {"convert", "in.bmp", "out.bmp", "--format", "565"}).exitCode, 0);
  const std::string file = readBytes(folder.path() / "out.bmp");
  ASSERT_EQ(file.size(), kTextureFileBytes);
  // The header check is given the first 54 bytes; the masks come after them and are compared
  // separately below.
  EXPECT_EQ(checkTextureHeader(reinterpret_cast<const unsigned char*>(file.data()), 54).fault,
            TextureHeaderFault::none);
  // Red 0xF800, green 0x07E0 and blue 0x001F, each as four bytes with the low byte first.
  const unsigned char masks[12] = {0x00, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0};
  EXPECT_EQ(std::memcmp(file.data() + 54, masks, sizeof masks), 0) << "5-6-5 masks declared";
  EXPECT_EQ(static_cast<unsigned char>(file[70]), 0xFF) << "white packs to 0xFFFF in 5-6-5";
  EXPECT_EQ(static_cast<unsigned char>(file[71]), 0xFF);
}

// Scaling a single colour must neither round it off nor let dithering scatter it. Each pixel has
// to stay 0x001F, so the loop checks a low byte of 0x1F and a high byte of 0.
TEST(Convert, AScaledFlatPictureStaysFlat) {
  ScratchFolder folder;
  Pixels flat(256 * 512);
  for (std::size_t i = 0; i < flat.size(); i += 2) flat[i] = 0x1F;  // blue
  folder.write("in.bmp", bmpOf(flat, 256, 256, 512));
  // The second round replaces the out.bmp of the first without --force, which convert allows for a
  // file that carries its own mark.
  for (const char* dither : {"", "--dither"}) {
    std::vector<std::string> arguments = {"convert", "in.bmp", "out.bmp"};
    if (*dither != '\0') arguments.push_back(dither);
    ASSERT_EQ(texlift(folder, arguments).exitCode, 0) << dither;
    const std::string file = readBytes(folder.path() / "out.bmp");
    ASSERT_EQ(file.size(), kTextureFileBytes);
    for (std::size_t at = kTexturePixelOffset; at < file.size(); at += 2) {
      ASSERT_EQ(file[at], 0x1F) << dither << " at byte " << at;
      ASSERT_EQ(file[at + 1], 0) << dither << " at byte " << at;
    }
  }
}

// A command line that must fail, and a part of the message that tells why.
struct ConvertFailure {
  const char* name;
  std::vector<std::string> arguments;
  std::string errorsHolding;
};
TEXLIFT_PRINTS_AS_NAME(ConvertFailure)

class ConvertFails : public ::testing::TestWithParam<ConvertFailure> {};

// Besides the output itself, a leftover out.bmp.partial would also count as something written.
TEST_P(ConvertFails, NamesTheReasonAndWritesNothing) {
  const ConvertFailure& c = GetParam();
  ScratchFolder folder;
  folder.write("notes.png", "these are not pixels");
  const ChildResult run = texlift(folder, c.arguments);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find(c.errorsHolding), std::string::npos) << run.errors;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.bmp"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.bmp.partial"));
}

// The bad format is reported although notes.png is no picture either, so the options are checked
// before the input is read.
const ConvertFailure kConvertFailures[] = {
    {"missing_input", {"convert", "missing.png", "out.bmp"}, "missing.png: "},
    {"not_a_picture", {"convert", "notes.png", "out.bmp"}, "notes.png: not a picture"},
    {"bad_format", {"convert", "notes.png", "out.bmp", "--format", "888"}, "555 or 565"},
    {"one_argument", {"convert", "notes.png"}, "convert: OUT is required"},
};
INSTANTIATE_TEST_SUITE_P(Convert, ConvertFails, ::testing::ValuesIn(kConvertFailures), CaseName());

TEST(Convert, AFolderGoesOnPastABrokenPicture) {
  ScratchFolder folder;
  folder.write("in/a.bmp", bmpOf(Pixels(256 * 512), 256, 256, 512));
  folder.write("in/b.bmp", bmpOf(Pixels(64 * 128), 64, 64, 128));
  folder.write("in/broken.png", "not a picture");
  folder.write("in/readme.txt", "ignored");
  const ChildResult run = texlift(folder, {"convert", "in", "out"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.output, "2 converted, 1 failed\n");
  EXPECT_NE(run.errors.find("broken.png: not a picture"), std::string::npos) << run.errors;
  EXPECT_EQ(readBytes(folder.path() / "out/a.bmp").size(), kTextureFileBytes);
  EXPECT_EQ(readBytes(folder.path() / "out/b.bmp").size(), kTextureFileBytes);
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out/broken.bmp"));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "out/readme.bmp"));
}

TEST(Preview, ShowsTheTextureUprightAndLosesNothing) {
  ScratchFolder folder;
  const Pixels pixels = texturePixels();
  folder.write("texture.bmp", textureFileBytes(pixels));
  // Shown as a PNG and made into a texture again, every pixel comes back where it was.
  ASSERT_EQ(texlift(folder, {"preview", "texture.bmp", "shown.png"}).exitCode, 0);
  const ChildResult again = texlift(folder, {"convert", "shown.png", "again.bmp"});
  ASSERT_EQ(again.exitCode, 0) << again.errors;
  EXPECT_TRUE(readBytes(folder.path() / "again.bmp") == textureFileBytes(pixels));
  // A module texture is read as the module reads it, not as other programs do.
  ASSERT_EQ(texlift(folder, {"convert", "texture.bmp", "direct.bmp"}).exitCode, 0);
  EXPECT_TRUE(readBytes(folder.path() / "direct.bmp") == textureFileBytes(pixels));
}

// A valid texture with one header byte changed, so the width is the one thing to refuse. The file
// keeps its full length, and the message must name both the value found and the value required.
TEST(Preview, RefusesWhatTheModuleWouldRefuse) {
  ScratchFolder folder;
  std::string wide = textureFileBytes(texturePixels());
  wide[19] = 0x02;  // biWidth, little-endian at byte 18: 0x0400 becomes 0x0200
  folder.write("wide.bmp", wide);
  const ChildResult run = texlift(folder, {"preview", "wide.bmp", "shown.png"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find("biWidth is 512, must be 1024"), std::string::npos) << run.errors;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "shown.png"));
}

}  // namespace
