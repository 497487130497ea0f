// The dump build's log: one line for each key and what happened to it, however often the
// game unlocks the texture, and across sessions of the game.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pictures.h"
#include "replace/dump_log.h"
#include "replace/texture_file.h"
#include "scratch.h"

namespace {

using namespace testing_support;

// logi.log is written in text mode.
#if defined(_WIN32)
const std::string eol = "\r\n";
#else
const std::string eol = "\n";
#endif

TEST(DumpLog, OneLineForEachKeyAndOutcome) {
  const ScratchFolder folder;
  const WorkingDirectory inside(folder.path());
  folder.write("logi.log", "aaaa kept\n");  // an earlier session's line
  noteOutcome("aaaa", TextureOutcome::kept);
  noteOutcome("bbbb", TextureOutcome::replaced);
  noteOutcome("bbbb", TextureOutcome::replaced);
  noteOutcome("aaaa", TextureOutcome::replaced);
  EXPECT_EQ(readBytes(folder.path() / "logi.log"),
            "aaaa kept\nbbbb replaced" + eol + "aaaa replaced" + eol);
}

TEST(DumpLog, AnUncataloguedTextureIsDumpedOnce) {
  const ScratchFolder folder;
  const WorkingDirectory inside(folder.path());
  std::filesystem::create_directories(folder.path() / "textures");
  const std::vector<unsigned char> first = surfaceWithPicture(1);
  const std::vector<unsigned char> later = surfaceWithPicture(2);
  noteUncatalogued("cccc", {first.data(), kTexturePitch, kTextureSide, 2});
  noteUncatalogued("cccc", {later.data(), kTexturePitch, kTextureSide, 2});
  EXPECT_TRUE(readBytes(folder.path() / "textures" / "dump" / "cccc.bmp") ==
              textureFileBytes(first))
      << "the first dump of a key stays";
  EXPECT_EQ(readBytes(folder.path() / "logi.log"), "cccc dumped" + eol + "cccc stretched" + eol);
}

// A fresh game folder has no textures folder yet; the dump declares the surface's masks.
TEST(DumpLog, TheDumpFolderIsMadeAndTheDumpHoldsTheSurfacesMasks) {
  const ScratchFolder folder;
  const WorkingDirectory inside(folder.path());
  const std::vector<unsigned char> pixels = surfaceWithPicture(0);
  noteUncatalogued("dddd", {pixels.data(), kTexturePitch, kTextureSide, 2}, PixelMasks{16, 0xF800, 0x07E0, 0x001F, 0});
  noteUncatalogued("eeee", {pixels.data(), kTexturePitch, kTextureSide, 2});
  const std::string fiveSixFive = readBytes(folder.path() / "textures" / "dump" / "dddd.bmp");
  const std::string fiveFiveFive = readBytes(folder.path() / "textures" / "dump" / "eeee.bmp");
  ASSERT_EQ(fiveSixFive.size(), kTextureFileBytes);
  ASSERT_EQ(fiveFiveFive.size(), kTextureFileBytes);
  const auto masks = [](const std::string& file) { return file.substr(54, 16); };
  EXPECT_EQ(masks(fiveSixFive), std::string("\x00\xF8\0\0\xE0\x07\0\0\x1F\0\0\0\0\0\0\0", 16));
  EXPECT_EQ(masks(fiveFiveFive), std::string("\x00\x7C\0\0\xE0\x03\0\0\x1F\0\0\0\0\x80\0\0", 16))
      << "1-5-5-5 unless told otherwise";
  EXPECT_EQ(fiveSixFive.substr(70), std::string(pixels.begin(), pixels.end()));
}

// The game's 256x256 picture, 16 or 32 bits a pixel, dumped as the fresh 1024x1024 surface
// of its format that holds it in its corner: a 32-bit one in its own format.
TEST(DumpLog, APictureIsDumpedInItsCornerOfAFreshSurfaceOfItsFormat) {
  const ScratchFolder folder;
  const WorkingDirectory inside(folder.path());
  const struct {
    const char* key;
    int bytes;
    PixelMasks masks;
  } cases[] = {{"f16", 2, PixelMasks{16, 0xF800, 0x07E0, 0x001F, 0}},
               {"f32", 4, PixelMasks{32, 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000}}};
  for (const auto& c : cases) {
    const long pitch = 256 * c.bytes + 12;  // the game's rows, with a gap the dump leaves out
    std::vector<unsigned char> picture(static_cast<std::size_t>(pitch) * 256);
    for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = static_cast<unsigned char>(i * 7 + 1);
    noteUncatalogued(c.key, {picture.data(), pitch, 256, c.bytes}, c.masks);
    const std::string dump = readBytes(folder.path() / "textures" / "dump" / (std::string(c.key) + ".bmp"));
    const std::size_t row = 1024 * static_cast<std::size_t>(c.bytes);
    ASSERT_EQ(dump.size(), 70 + row * 1024) << c.key;
    EXPECT_EQ(static_cast<unsigned char>(dump[28]), c.bytes * 8) << c.key << ": bits a pixel";
    std::string fresh(row * 1024, '\0');
    for (int y = 0; y < 256; ++y) {
      fresh.replace(y * row, 256 * static_cast<std::size_t>(c.bytes),
                    reinterpret_cast<const char*>(&picture[static_cast<std::size_t>(y) * pitch]),
                    256 * static_cast<std::size_t>(c.bytes));
    }
    EXPECT_TRUE(dump.substr(70) == fresh) << c.key << ": the picture in the corner, zeros beyond";
  }
}

TEST(DumpLog, EachSessionStartsWithItsTimeAndVersion) {
  const ScratchFolder folder;
  const WorkingDirectory inside(folder.path());
  startDumpSession();
  noteOutcome("aaaa", TextureOutcome::kept);
  startDumpSession();
  const std::string log = readBytes(folder.path() / "logi.log");
  const std::string session = "session ";
  ASSERT_EQ(log.rfind(session, 0), 0u) << log;
  const std::size_t first = log.find(eol);
  EXPECT_EQ(log.substr(first - std::string(", texlift-dump " TEXLIFT_VERSION).size(),
                       std::string(", texlift-dump " TEXLIFT_VERSION).size()),
            ", texlift-dump " TEXLIFT_VERSION) << log;
  EXPECT_EQ(log.substr(first + eol.size(), 10 + eol.size()), "aaaa kept" + eol + "s") << log;
  EXPECT_EQ(log.size() - log.rfind(session), first + eol.size()) << "the same form again";
}

}  // namespace
