// texlift-launch with the demo game under Wine: the module in the game before its own code
// runs, the game's arguments, working directory and exit status passed through, and clear
// messages when something is missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "case_name.h"
#include "child_process.h"
#include "scratch.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

// The built launcher's folder; the demo's files are found from its parent.
fs::path binFolder() { return siblingProgram("texlift-launch").parent_path(); }

// The demo game in a folder of its own: game and pack, but no texlift.dll. It plays on
// Wine's own DirectDraw.
void copyDemoGame(const fs::path& to, bool withCatalogue = true) {
  // This source folder has no texlift.dll, so a test that wants the module beside the game copies
  // it in separately.
  const fs::path from = binFolder().parent_path() / "demo-run" / "game-without-module";
  fs::create_directories(to);
  fs::copy_file(from / "texlift-demo.exe", to / "texlift-demo.exe");
  if (withCatalogue) fs::copy(from / "textures", to / "textures", fs::copy_options::recursive);
}

// The added newline pins the end of the line, so text after the expected words makes the match
// fail. The start is not pinned: the words may follow others on the same line.
bool holds(const std::string& output, const std::string& line) {
  return output.find(line + "\n") != std::string::npos;
}

// The demo as scripts/demo plays it: with the module beside the game, and without.
TEST(Demo, ShowsTheThreeOutcomesAndTheGamesOwnTexturesWithoutTheModule) {
  ScratchFolder folder;
  copyDemoGame(folder.path() / "with");
  fs::copy_file(binFolder().parent_path() / "demo-run" / "game" / "texlift.dll",
                folder.path() / "with" / "texlift.dll");
  copyDemoGame(folder.path() / "without");
  const struct {
    const char* folder;
    std::vector<std::string> lines;
  } runs[] = {
      {"with",
       {"texlift.dll: loaded by the game", "brick wall: replaced (surface 1024x1024)",
        "checkerboard: stretched (surface 1024x1024)",
        "gradient with lettering: kept (surface 1024x1024)"}},
      {"without",
       {"texlift.dll: not beside the game, so the game runs on its own",
        "brick wall: untouched (surface 256x256)", "checkerboard: untouched (surface 256x256)",
        "gradient with lettering: untouched (surface 256x256)"}},
  };
  for (const auto& r : runs) {
    const WorkingDirectory inside(folder.path() / r.folder);
    const ChildResult run = runChild(folder.path() / r.folder / "texlift-demo.exe", {});
    ASSERT_EQ(run.exitCode, 0) << r.folder << "\n" << run.output << run.errors;
    for (const std::string& line : r.lines) EXPECT_TRUE(holds(run.output, line)) << run.output;
    EXPECT_TRUE(fs::exists(folder.path() / r.folder / "pictures" / "contact_sheet.png"));
  }
}

TEST(Launcher, PutsTheModuleIntoTheGameBeforeItsCodeRuns) {
  ScratchFolder folder;
  copyDemoGame(folder.path() / "game");
  const WorkingDirectory inside(folder.path() / "game");
  const ChildResult run = runChild(siblingProgram("texlift-launch"),
                                   {"texlift-demo.exe", "--out", "shown pictures"});
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_TRUE(holds(run.output, "texlift.dll: already in the game (a launcher put it there)"))
      << run.output;
  EXPECT_TRUE(holds(run.output, "brick wall: replaced (surface 1024x1024)")) << run.output;
  EXPECT_TRUE(holds(run.output, "checkerboard: stretched (surface 1024x1024)")) << run.output;
  EXPECT_TRUE(holds(run.output, "gradient with lettering: kept (surface 1024x1024)")) << run.output;
  EXPECT_NE(run.output.find("working in "), std::string::npos);
  EXPECT_TRUE(fs::exists(folder.path() / "game" / "shown pictures" / "contact_sheet.png"))
      << "an argument holding a space reaches the game whole, in the working directory given";
}

TEST(Launcher, TheExitStatusOfAFatalStopComesBack) {
  ScratchFolder folder;
  copyDemoGame(folder.path() / "game", false);
  const WorkingDirectory inside(folder.path() / "game");
  const ChildResult run = runChild(siblingProgram("texlift-launch"), {"texlift-demo.exe"});
  ASSERT_EQ(run.boxes.size(), 1u) << run.output << run.errors;
  EXPECT_EQ(run.boxes[0].caption, "Error");
  EXPECT_EQ(run.boxes[0].text, "Failed to load texture config");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(holds(run.output, "brick wall: replaced (surface 1024x1024)"));
}

struct LaunchFailure {
  const char* name;
  std::vector<std::string> arguments;
  bool launcherAlone;  // texlift-launch copied into a folder without texlift.dll
  int exitCode;
  std::string errorsHolding;
};
TEXLIFT_PRINTS_AS_NAME(LaunchFailure)

class LauncherFails : public ::testing::TestWithParam<LaunchFailure> {};

TEST_P(LauncherFails, SaysWhy) {
  const LaunchFailure& c = GetParam();
  ScratchFolder folder;
  copyDemoGame(folder.path() / "game");
  fs::path launcher = siblingProgram("texlift-launch");
  if (c.launcherAlone) {
    fs::copy_file(launcher, folder.path() / "texlift-launch.exe");
    launcher = folder.path() / "texlift-launch.exe";
  }
  const WorkingDirectory inside(folder.path() / "game");
  const ChildResult run = runChild(launcher, c.arguments);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
  EXPECT_NE(run.errors.find(c.errorsHolding), std::string::npos) << run.errors;
}

const LaunchFailure kFailures[] = {
    {"no_game_given", {}, false, 2, "usage: texlift-launch GAME.exe"},
    {"game_missing", {"nothere.exe"}, false, 2, "cannot find the game 'nothere.exe'"},
    {"module_nowhere", {"texlift-demo.exe"}, true, 2, "cannot find texlift.dll beside the game"},
    {"games_own_status", {"texlift-demo.exe", "--bogus"}, false, 2, "usage: texlift-demo"},
};
INSTANTIATE_TEST_SUITE_P(Launcher, LauncherFails, ::testing::ValuesIn(kFailures), CaseName());

}  // namespace
