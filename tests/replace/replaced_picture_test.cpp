// PNG entries as the module reads them: the picture in the texture's own format, each channel
// rounded to its nearest level (the alpha into the alpha bits), at the texture's own pitch;
// converted once, then read from textures\cache until the picture is written anew; and a
// PNG the game cannot use ends it as a wrong bitmap does, the log saying why.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "case_name.h"
#include "child_process.h"
#include "png_files.h"
#include "replace/picture_file.h"
#include "replace/replaced_texture.h"
#include "replace/texture_constants.h"
#include "scratch.h"

namespace {

using namespace testing_support;
using Pixels = std::vector<unsigned char>;

struct SurfaceCase {
  const char* name;
  PixelMasks masks;
  PixelLayout layout;
  int pitchPixels;  // the surface's rows, in pixels: 1024, or more where a driver pads them
};
TEXLIFT_PRINTS_AS_NAME(SurfaceCase)

const SurfaceCase kSurfaces[] = {
    {"x555", {16, 0x7C00, 0x03E0, 0x001F, 0}, {2, 0x7C00, 0x03E0, 0x001F, 0}, 1024},
    {"r565", {16, 0xF800, 0x07E0, 0x001F, 0}, {2, 0xF800, 0x07E0, 0x001F, 0}, 1024},
    {"a1555", {16, 0x7C00, 0x03E0, 0x001F, 0x8000}, {2, 0x7C00, 0x03E0, 0x001F, 0x8000}, 1024},
    {"a4444", {16, 0x0F00, 0x00F0, 0x000F, 0xF000}, {2, 0x0F00, 0x00F0, 0x000F, 0xF000}, 1024},
    {"r565_rows_padded", {16, 0xF800, 0x07E0, 0x001F, 0}, {2, 0xF800, 0x07E0, 0x001F, 0}, 1040},
    {"rgb888", {24, 0xFF0000, 0x00FF00, 0x0000FF, 0}, {3, 0xFF0000, 0x00FF00, 0x0000FF, 0}, 1024},
    {"argb8888", {32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000},
     {4, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000}, 1024},
};

class PictureEntry : public ::testing::TestWithParam<SurfaceCase> {
 protected:
  PictureEntry() : inside_(folder_.path()) {}

  // The texture after the road, its rows packed again; unchanged bytes where it was not.
  Pixels replaced(const char* path, bool* done = nullptr) {
    const SurfaceCase& surface = GetParam();
    const std::size_t bytes = surface.layout.bytes;
    const LONG pitch = static_cast<LONG>(surface.pitchPixels * bytes);
    Pixels texture(static_cast<std::size_t>(pitch) * 1024, 0xAB);
    const bool result = replaceTexture(path, texture.data(), pitch, surface.masks);
    if (done != nullptr) *done = result;
    Pixels packed;
    for (int y = 0; y < 1024; ++y) {
      const auto row = texture.begin() + static_cast<std::ptrdiff_t>(y) * pitch;
      packed.insert(packed.end(), row, row + static_cast<std::ptrdiff_t>(1024 * bytes));
    }
    return packed;
  }

  ScratchFolder folder_;
  WorkingDirectory inside_;
};

TEST_P(PictureEntry, IsThePictureInTheSurfacesFormatConvertedOnceUntilWrittenAnew) {
  const Pixels first = picturePixels(7), second = picturePixels(8);
  folder_.write("textures/Wall.Png", pngFileBytes(first, 1024, 1024));
  const std::uint32_t before = picturesDecoded();
  EXPECT_TRUE(replaced("textures\\Wall.Png") == inLayout(first, GetParam().layout));
  EXPECT_EQ(picturesDecoded(), before + 1);
  EXPECT_TRUE(replaced("textures\\Wall.Png") == inLayout(first, GetParam().layout))
      << "from the cache";
  EXPECT_EQ(picturesDecoded(), before + 1) << "the cache holds it";
  // Written anew, of another size: the cache's copy no longer counts.
  folder_.write("textures/Wall.Png", pngFileBytes(second, 1024, 1024, 2));
  EXPECT_TRUE(replaced("textures\\Wall.Png") == inLayout(second, GetParam().layout, true));
  EXPECT_EQ(picturesDecoded(), before + 2);
}

TEST_P(PictureEntry, ThatIsMissingLeavesTheTextureAlone) {
  bool done = true;
  const Pixels texture = replaced("textures\\missing.png", &done);
  EXPECT_FALSE(done);
  EXPECT_TRUE(texture == Pixels(texture.size(), 0xAB));
}

INSTANTIATE_TEST_SUITE_P(Formats, PictureEntry, ::testing::ValuesIn(kSurfaces), CaseName());

TEST(PictureCache, KeepsEachFormatApartAndPicturesOfTheSameNameInOtherFolders) {
  ScratchFolder folder;
  const WorkingDirectory inside(folder.path());
  const Pixels one = picturePixels(3), two = picturePixels(4);
  folder.write("textures/a/wall.png", pngFileBytes(one, 1024, 1024));
  folder.write("textures/a~swall.png", pngFileBytes(two, 1024, 1024));
  const PixelMasks r565{16, 0xF800, 0x07E0, 0x001F, 0}, a1555{16, 0x7C00, 0x03E0, 0x001F, 0x8000};
  const PixelLayout r565Layout{2, 0xF800, 0x07E0, 0x001F, 0};
  const PixelLayout a1555Layout{2, 0x7C00, 0x03E0, 0x001F, 0x8000};
  Pixels texture(kTextureBytes);
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(replaceTexture("textures\\a\\wall.png", texture.data(), kTexturePitch, r565));
    EXPECT_TRUE(texture == inLayout(one, r565Layout)) << "round " << round;
    ASSERT_TRUE(replaceTexture("textures\\a~swall.png", texture.data(), kTexturePitch, r565));
    EXPECT_TRUE(texture == inLayout(two, r565Layout)) << "round " << round;
    ASSERT_TRUE(replaceTexture("textures\\a\\wall.png", texture.data(), kTexturePitch, a1555));
    EXPECT_TRUE(texture == inLayout(one, a1555Layout)) << "round " << round;
  }
}

// A PNG the game cannot use, as a wrong bitmap: the message box, the log's reason, the
// texture never written.
struct RefusedCase {
  const char* name;
  std::string file;
  const char* reason;  // what texlift.log says the file is
};
TEXLIFT_PRINTS_AS_NAME(RefusedCase)

std::string cut(std::string bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

std::string damaged(std::string bytes) {
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x55);
  return bytes;
}

const RefusedCase kRefused[] = {
    {"of_another_size", pngFileBytes(picturePixels(1), 512, 512),
     "a PNG of 512x512; a picture must be 1024x1024"},
    {"a_bitmap_under_a_png_name", std::string("BM") + std::string(2000, '\0'),
     "not a PNG file (no PNG signature)"},
    {"cut_short", cut(pngFileBytes(picturePixels(1), 1024, 1024), 100000),
     "a PNG cut short or damaged (a chunk runs past its end)"},
    {"of_a_damaged_stream", damaged(pngFileBytes(picturePixels(1), 1024, 1024)),
     "a PNG whose pixel data is damaged or of the wrong length"},
    {"larger_than_a_picture_can_be",
     pngFileBytes(picturePixels(1), 16, 16) + std::string(kMostPictureFileBytes, '\0'),
     "a file of 12583"},
};

class RefusedPicture : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedPicture, EndsTheGameAsAWrongBitmapDoesAndTheLogSaysWhy) {
  ScratchFolder folder;
  const WorkingDirectory inside(folder.path());
  folder.write("textures/bad.png", GetParam().file);
  const ChildResult child =
      runChild(siblingProgram("texlift_picture_child"), {"textures\\bad.png"});
  ASSERT_TRUE(child.started);
  ASSERT_EQ(child.boxes.size(), 1u) << child.output << child.errors;
  EXPECT_EQ(child.boxes[0].text, "Wrong bitmap format. Must be 1024x1024 16bpp");
  EXPECT_EQ(child.exitCode, 1);
  EXPECT_EQ(child.output, "termination handler ran, texture kept\n");
  const std::string log = readBytes(folder.path() / "texlift.log");
  EXPECT_NE(log.find(std::string("stop \"Wrong bitmap format. Must be 1024x1024 16bpp\": "
                                 "textures\\bad.png is ") + GetParam().reason),
            std::string::npos)
      << log;
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "textures" / "cache"));
}

INSTANTIATE_TEST_SUITE_P(Png, RefusedPicture, ::testing::ValuesIn(kRefused), CaseName());

}  // namespace
