// The shipped texlift.dll in a game on Wine's own ddraw.dll, no stand-in at all: the road
// of a texture through every way a game reaches DirectDraw.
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

struct WayCase {
  const char* name;
  const char* way;
  const char* road;  // how texlift.log says the game made DirectDraw
  const char* interfaces[2];  // versions the log names, the game's own among them
};
TEXLIFT_PRINTS_AS_NAME(WayCase)

const WayCase kWays[] = {
    {"DirectDraw1", "draw1", "DirectDrawCreate", {"IDirectDraw", "IDirectDrawSurface"}},
    {"DirectDraw2", "draw2", "DirectDrawCreate", {"IDirectDraw2", "IDirectDrawSurface"}},
    {"DirectDraw4", "draw4", "DirectDrawCreate", {"IDirectDraw4", "IDirectDrawSurface4"}},
    {"DirectDraw7", "draw7", "DirectDrawCreateEx", {"IDirectDraw7", "IDirectDrawSurface7"}},
    {"ComCreatedDirectDraw", "com", "COM", {"IDirectDraw", "IDirectDrawSurface"}},
    {"ComCreatedDirectDraw7", "com7", "COM", {"IDirectDraw7", "IDirectDrawSurface7"}},
    {"Surface1UsedAsSurface7", "crossed", "DirectDrawCreate",
     {"IDirectDraw", "IDirectDrawSurface7"}},
};

class WineDirectDrawGame : public GameFolder, public ::testing::WithParamInterface<WayCase> {
 protected:
  ChildResult play(bool withModule) {
    const WorkingDirectory inside(folder_.path());
    std::filesystem::create_directories(folder_.path() / "shown");
    const std::filesystem::path module =
        siblingProgram("texlift_versions_game").parent_path() / "texlift.dll";
    return runChild(siblingProgram("texlift_versions_game"),
                    {withModule ? module.string() : "-", GetParam().way, "shown"});
  }
};

TEST_P(WineDirectDrawGame, TexturesAreReplacedKeptAndStretched) {
  const Pixels replacement = writeThePack();
  const ChildResult run = play(true);
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  expectReplacedKeptAndStretched(run, replacement);

  // texlift.log: how the methods were found, on this road.
  const std::string log = readBytes(folder_.path() / "texlift.log");
  const std::vector<std::string> parts = {
      ": not the build of the fixed offsets; its methods are learned from the objects the game "
      "makes\r\n",
      std::string("the game made DirectDraw through ") + GetParam().road + "\r\n",
      std::string(GetParam().interfaces[0]) + ": method table ",
      std::string(GetParam().interfaces[1]) + ": method table "};
  for (const std::string& part : parts) {
    EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;
  }
  for (const char* method : {"CreateSurface", "Lock", "Unlock"}) {
    const std::size_t at = log.find(std::string(method) + " routine ");
    ASSERT_NE(at, std::string::npos) << method << "\n" << log;
    EXPECT_EQ(log.substr(log.find(':', at), 15), ": intercepted\r\n") << log;
  }
  if (std::string(GetParam().road) == "COM") {
    EXPECT_NE(log.find("DirectDraw's class factory CreateInstance at "), std::string::npos) << log;
  }

  // What became of each texture, once a key, and the totals at the game's end.
  const std::vector<std::string> outcomes = {
      "\r\n" + keyOf(surfaceWithPicture(0)) + " replaced by brick.bmp\r\n",
      "\r\n" + keyOf(surfaceWithPicture(1)) + " kept: textures\\missing.bmp is missing\r\n",
      "\r\n" + keyOf(surfaceWithPicture(2)) + " stretched: not catalogued\r\n",
      "\r\ntextures in all: 1 replaced, 1 kept, 1 stretched, 0 left at the game's own size for "
      "memory\r\n"};
  for (const std::string& outcome : outcomes) {
    const std::size_t at = log.find(outcome);
    EXPECT_NE(at, std::string::npos) << outcome << "\n" << log;
    EXPECT_EQ(log.find(outcome, at + 1), std::string::npos) << "once: " << outcome << "\n" << log;
  }
}

TEST_P(WineDirectDrawGame, WithoutTheModuleNothingChanges) {
  const ChildResult run = play(false);
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_TRUE(has(run, "picture 0 made 256x256")) << run.output;
  Pixels drawn(256 * 512);
  drawPicture(2, drawn.data(), 512);
  EXPECT_TRUE(shown(2) == drawn);
}

INSTANTIATE_TEST_SUITE_P(Ways, WineDirectDrawGame, ::testing::ValuesIn(kWays), CaseName());

// Game threads that each make their first DirectDraw object at the same moment, each its own
// way: no thread may go on through a routine another thread is still learning, so every
// texture of every thread is handled, in every run of a cold process.
class GameThreads : public GameFolder {};

TEST_F(GameThreads, EachMakingItsFirstObjectAtOnceHasEveryTextureHandled) {
  const Pixels replacement = writeThePack();
  const WorkingDirectory inside(folder_.path());
  std::filesystem::create_directories(folder_.path() / "shown");
  const std::filesystem::path game = siblingProgram("texlift_versions_game");
  const Pixels expected[] = {replacement, surfaceWithPicture(1),
                             stretchedCorner(surfaceWithPicture(2))};
  for (int run = 0; run < 12; ++run) {
    const ChildResult played =
        runChild(game, {(game.parent_path() / "texlift.dll").string(), "threads", "shown"});
    ASSERT_EQ(played.exitCode, 0) << "run " << run << "\n" << played.output << played.errors;
    for (const char* way : {"draw1", "draw7", "com", "com7"}) {
      for (int picture = 0; picture < kPictureCount; ++picture) {
        const std::string name = std::string("thread_") + way + "_picture_" +
                                 std::to_string(picture) + ".raw";
        const std::string bytes = readBytes(folder_.path() / "shown" / name);
        EXPECT_TRUE(Pixels(bytes.begin(), bytes.end()) == expected[picture])
            << "run " << run << ": " << name << " (" << bytes.size() << " bytes)";
      }
    }
    if (HasFailure()) break;
  }
}

}  // namespace
