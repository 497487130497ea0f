// A game that unloads its ddraw.dll and loads it again, end to end: texlift forgets the
// unloaded one and intercepts each new one through the same road as the first, the fixed
// offsets or the method tables learned from the game's objects, at the same base or another.
// Wine's own ddraw.dll keeps itself loaded for good, so our ddraw.dll builds stand in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_name.h"
#include "child_process.h"
#include "game_folder.h"
#include "pictures.h"
#include "scratch.h"

namespace {

using namespace testing_support;
using Pixels = std::vector<unsigned char>;

struct DirectDrawCase {
  const char* name;
  const char* folder;  // where the build's ddraw.dll lies, beside bin/
  const char* road;    // how texlift.log says it reaches the methods
};
TEXLIFT_PRINTS_AS_NAME(DirectDrawCase)

const DirectDrawCase kBuilds[] = {
    {"FixedOffsets", "fixture", ": the build of the fixed offsets, confirmed by its own method "
                                "tables\r\n"},
    {"LearnedTables", "decoy", ": not the build of the fixed offsets; its methods are learned "
                               "from the objects the game makes\r\n"},
};

constexpr int kRounds = 10;  // more than an entry has routines; the last at another base

class ReloadedDirectDraw : public GameFolder, public ::testing::WithParamInterface<DirectDrawCase> {
 protected:
  ChildResult play() {
    const WorkingDirectory inside(folder_.path());
    std::filesystem::create_directories(folder_.path() / "shown");
    const std::filesystem::path game = siblingProgram("texlift_reload_game");
    const std::filesystem::path ddraw =
        game.parent_path().parent_path() / GetParam().folder / "ddraw.dll";
    return runChild(game, {ddraw.string(), (game.parent_path() / "texlift.dll").string(),
                           "shown", std::to_string(kRounds)});
  }
  Pixels shownIn(int round, int picture) const {
    const std::string bytes = readBytes(folder_.path() / "shown" /
                                        ("round_" + std::to_string(round) + "_picture_" +
                                         std::to_string(picture) + ".raw"));
    return Pixels(bytes.begin(), bytes.end());
  }
  // "round R ddraw 0x..." as the game printed it.
  static std::string baseIn(const ChildResult& run, int round) {
    const std::string label = "round " + std::to_string(round) + " ddraw 0x";
    const std::size_t at = run.output.find(label);
    return at == std::string::npos ? "" : run.output.substr(at + label.size(), 8);
  }
};

TEST_P(ReloadedDirectDraw, EveryLoadIsInterceptedAfreshWhereverItLands) {
  const Pixels replacement = writeThePack();
  const ChildResult run = play();
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_EQ(baseIn(run, 2), baseIn(run, 1)) << run.output;
  EXPECT_NE(baseIn(run, kRounds), baseIn(run, 1)) << "the last round lands elsewhere\n"
                                                  << run.output;
  const Pixels expected[kPictureCount] = {replacement, surfaceWithPicture(1),
                                          stretchedCorner(surfaceWithPicture(2))};
  for (int round = 1; round <= kRounds; ++round) {
    for (int picture = 0; picture < kPictureCount; ++picture) {
      const std::string name =
          "round " + std::to_string(round) + " picture " + std::to_string(picture);
      EXPECT_TRUE(has(run, name + " locked 256x256")) << "the game's own view\n" << run.output;
      EXPECT_TRUE(has(run, name + " holds 1024x1024")) << run.output;
      EXPECT_TRUE(shownIn(round, picture) == expected[picture]) << name;
    }
    EXPECT_TRUE(has(run, "round " + std::to_string(round) + " ddraw unloaded after 1 frees"))
        << "nothing of texlift's holds ddraw.dll\n" << run.output;
  }

  const std::string log = readBytes(folder_.path() / "texlift.log");
  EXPECT_NE(log.find(GetParam().road), std::string::npos) << log;
  for (int unload = 1; unload < kRounds; ++unload) {
    const std::string number = std::to_string(unload);
    EXPECT_NE(log.find(" unloaded by the game (unload " + number + "): what texlift knew of it "
                       "is forgotten, and the next ddraw.dll loaded is intercepted afresh\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" (after unload " + number + "): intercepted afresh\r\n"),
              std::string::npos)
        << log;
  }
  EXPECT_NE(log.find("ddraw.dll loaded again at " + baseIn(run, kRounds) + " "), std::string::npos)
      << log;
}

INSTANTIATE_TEST_SUITE_P(Builds, ReloadedDirectDraw, ::testing::ValuesIn(kBuilds), CaseName());

}  // namespace
