// PNG entries in a game on Wine's own ddraw.dll, in each 16-bit format a game's textures
// take: what the player sees is the picture in the surface's format, each channel rounded to
// its nearest level and the alpha into the alpha bits, exactly; the next start reads every
// picture from texlift's cache and decodes none; and without texlift the same game shows its
// own textures.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "case_name.h"
#include "child_process.h"
#include "game_folder.h"
#include "pictures.h"
#include "png_files.h"
#include "scratch.h"

namespace {

using namespace testing_support;
using Pixels = std::vector<unsigned char>;

struct FormatCase {
  const char* name;
  const char* format;  // the game's
  PixelLayout layout;
};
TEXLIFT_PRINTS_AS_NAME(FormatCase)

const FormatCase kFormats[] = {
    {"x555", "555", {2, 0x7C00, 0x03E0, 0x001F, 0}},
    {"r565", "565", {2, 0xF800, 0x07E0, 0x001F, 0}},
    {"a1555", "1555", {2, 0x7C00, 0x03E0, 0x001F, 0x8000}},
    {"a4444", "4444", {2, 0x0F00, 0x00F0, 0x000F, 0xF000}},
};

class PictureGame : public GameFolder, public ::testing::WithParamInterface<FormatCase> {
 protected:
  // The brick wall (picture 0) replaced by an RGBA PNG, the checkerboard (1) by an RGB one
  // in a folder, named in capitals; the gradient (2) not catalogued.
  void writeThePack() {
    folder_.write("textures/config.cfg", keyOf(surfaceWithPicture(0)) + " = wall.png\n" +
                                             keyOf(surfaceWithPicture(1)) + " = glass\\Pane.PNG\n");
    folder_.write("textures/wall.png", pngFileBytes(wall_, 1024, 1024, 6));
    folder_.write("textures/glass/Pane.PNG", pngFileBytes(pane_, 1024, 1024, 2));
  }
  ChildResult play(bool withModule) {
    const WorkingDirectory inside(folder_.path());
    std::filesystem::create_directories(folder_.path() / "shown");
    const std::filesystem::path module =
        siblingProgram("texlift_picture_game").parent_path() / "texlift.dll";
    return runChild(siblingProgram("texlift_picture_game"),
                    {withModule ? module.string() : "-", GetParam().format, "shown"});
  }
  std::string log() const { return readBytes(folder_.path() / "texlift.log"); }
  void expectThePictures(const char* run) const {
    EXPECT_TRUE(shown(0) == inLayout(wall_, GetParam().layout)) << run << ": the RGBA picture";
    EXPECT_TRUE(shown(1) == inLayout(pane_, GetParam().layout, true)) << run << ": the RGB one";
  }

  const Pixels wall_ = picturePixels(1);
  const Pixels pane_ = picturePixels(2);
};

TEST_P(PictureGame, ShowsEachPictureInTheTexturesFormatAndTheNextStartReadsTheCache) {
  writeThePack();
  const ChildResult first = play(true);
  ASSERT_EQ(first.exitCode, 0) << first.output << first.errors;
  expectThePictures("first start");
  EXPECT_NE(log().find("replaced by wall.png"), std::string::npos) << log();
  EXPECT_TRUE(std::filesystem::is_directory(folder_.path() / "textures" / "cache")) << log();
  // Each picture decoded once, by the game on the spot or by the background thread first.
  const std::string firstLog = log();
  std::size_t onTheSpot = 0;
  for (std::size_t at = 0; (at = firstLog.find("converted on the spot", at)) != std::string::npos; ++at) {
    ++onTheSpot;
  }
  const std::smatch background = [&] {
    std::smatch found;
    std::regex_search(firstLog, found, std::regex("pictures converted ([0-9]+), there already"));
    return found;
  }();
  ASSERT_FALSE(background.empty()) << firstLog;
  EXPECT_EQ(onTheSpot + std::stoul(background[1].str()), 2u) << firstLog;

  const ChildResult second = play(true);
  ASSERT_EQ(second.exitCode, 0) << second.output << second.errors;
  expectThePictures("next start");
  const std::string next = log();
  EXPECT_EQ(next.find("converted on the spot"), std::string::npos) << next;
  EXPECT_NE(next.find("background: picture cache filled, pictures converted 0, there already 2"),
            std::string::npos)
      << "the next start decodes no picture\n"
      << next;
}

TEST_P(PictureGame, WithoutTexliftTheGameShowsItsOwnTextures) {
  writeThePack();
  const ChildResult run = play(false);
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  for (int picture = 0; picture < kPictureCount; ++picture) {
    EXPECT_TRUE(shown(picture) == pictureBytes(picture)) << "picture " << picture;
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "textures" / "cache"));
}

INSTANTIATE_TEST_SUITE_P(Wine, PictureGame, ::testing::ValuesIn(kFormats), CaseName());

}  // namespace
