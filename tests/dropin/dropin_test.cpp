// The drop-in ddraw.dll in a game's folder, the game started directly (Wine told to prefer a
// ddraw.dll beside the game): every export reaches the real DirectDraw with its result
// unchanged, and the game gets texlift once, on the system's DirectDraw or on a wrapper
// chained under the drop-in, through DirectDraw 1, 7 and COM.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "case_name.h"
#include "child_process.h"
#include "directdraw/fixed_offsets.h"
#include "game_folder.h"
#include "pictures.h"
#include "platform/texlift_names.h"
#include "scratch.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;
using Pixels = std::vector<unsigned char>;

fs::path built(const fs::path& relative) {
  return siblingProgram("texlift_dropin_game").parent_path() / relative;
}

std::string systemDirectDraw() {
  char folder[MAX_PATH];
  GetSystemDirectoryA(folder, MAX_PATH);
  return std::string(folder) + "\\ddraw.dll";
}

bool sameFile(const std::string& a, const std::string& b) {
  return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

std::size_t count(const std::string& text, const std::string& line) {
  std::size_t found = 0;
  for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
    ++found;
  }
  return found;
}

// The lines of texlift.log, their CR LF ends taken off.
std::vector<std::string> logLines(const fs::path& log) {
  std::vector<std::string> lines;
  const std::string text = fs::exists(log) ? readBytes(log) : std::string();
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(text.substr(at) + " (no CR LF at its end)");
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The log's line that is before, a path, then after; the path, or empty when there is none.
fs::path pathInLine(const std::vector<std::string>& lines, const std::string& before,
                    const std::string& after) {
  for (const std::string& line : lines) {
    if (line.size() > before.size() + after.size() && line.rfind(before, 0) == 0 &&
        line.compare(line.size() - after.size(), after.size(), after) == 0) {
      const std::string path =
          line.substr(before.size(), line.size() - before.size() - after.size());
      return fs::path(std::u8string(path.begin(), path.end()));  // the log is UTF-8
    }
  }
  return {};
}

// The game's folder: the game, the drop-in as ddraw.dll, texlift.dll and a pack.
class DropInGame : public GameFolder {
 protected:
  void SetUp() override {
    for (const char* program : {"texlift_dropin_game.exe", "texlift.dll"}) {
      fs::copy_file(built(program), folder_.path() / program);
    }
    fs::copy_file(built("drop-in/ddraw.dll"), folder_.path() / "ddraw.dll");
    fs::create_directories(folder_.path() / "shown");
  }
  Pixels writePack() {
    const Pixels replacement = replacementPixels(42);
    folder_.write("textures/config.cfg", keyOf(surfaceWithPicture(0)) + " = brick.bmp\n" +
                                             keyOf(surfaceWithPicture(1)) + " = missing.bmp\n");
    folder_.write("textures/brick.bmp", textureFileBytes(replacement));
    return replacement;
  }
  void chain(const fs::path& ddraw) {
    fs::copy_file(ddraw, folder_.path() / "ddraw.chain.dll");
  }
  ChildResult play(const std::string& way, bool race = false) {
    const WorkingDirectory inside(folder_.path());
    std::vector<std::string> arguments = {way, "shown"};
    if (race) arguments.push_back("race");
    return runChild(folder_.path() / "texlift_dropin_game.exe", arguments);
  }
  ChildResult launch(const std::string& way) {
    const WorkingDirectory inside(folder_.path());
    return runChild(siblingProgram("texlift-launch"), {"texlift_dropin_game.exe", way, "shown"});
  }
  std::vector<std::string> log() const { return logLines(folder_.path() / "texlift.log"); }
  // The log names the chained wrapper by its file and version.
  void expectChainNamed(const std::string& version) {
    const fs::path named = pathInLine(log(), "ddraw.chain.dll: ",
                                      ", version " + version +
                                          ", chained under the drop-in as the real DirectDraw");
    EXPECT_FALSE(named.empty()) << readBytes(folder_.path() / "texlift.log");
    if (!named.empty()) {
      EXPECT_TRUE(fs::equivalent(named, folder_.path() / "ddraw.chain.dll")) << named;
    }
  }
  // Each texture handled once: the brick wall replaced, the checkerboard kept, the lettering
  // stretched a single time; texlift in the game once, on the real DirectDraw.
  void expectTexliftOnce(const ChildResult& run, const Pixels& replacement,
                         const std::string& real) {
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    for (int picture = 0; picture < kPictureCount; ++picture) {
      EXPECT_TRUE(has(run, "picture " + std::to_string(picture) +
                               " created 256x256 result 0x00000000"))
          << "the game's own description is never written\n" << run.output;
    }
    EXPECT_TRUE(shown(0) == replacement) << "the catalogued bitmap replaces the brick wall";
    EXPECT_TRUE(shown(1) == surfaceWithPicture(1)) << "a missing bitmap leaves the pixels alone";
    EXPECT_TRUE(shown(2) == stretchedCorner(surfaceWithPicture(2)))
        << "an uncatalogued texture is stretched once over the whole surface";
    EXPECT_TRUE(has(run, "texlift modules: 1")) << run.output;
    EXPECT_TRUE(has(run, "texlift installs again: 0")) << run.output;
    const std::string said = "real ddraw: ";
    const std::size_t at = run.output.find(said);
    ASSERT_NE(at, std::string::npos) << run.output;
    const std::string file = run.output.substr(at + said.size(),
                                               run.output.find('\n', at) - at - said.size());
    EXPECT_TRUE(sameFile(file, real)) << file << " instead of " << real;
  }
};

struct WayCase {
  const char* name;
  const char* way;
};
TEXLIFT_PRINTS_AS_NAME(WayCase)

const WayCase kWays[] = {
    {"DirectDraw1", "draw1"},
    {"DirectDraw7", "draw7"},
    {"ComCreatedDirectDraw", "com"},
    {"ComCreatedDirectDraw7", "com7"},
};

class DropInOnTheSystemsDirectDraw : public DropInGame,
                                     public ::testing::WithParamInterface<WayCase> {};

TEST_P(DropInOnTheSystemsDirectDraw, TexturesAreReplacedKeptAndStretched) {
  const Pixels replacement = writePack();
  const ChildResult run = play(GetParam().way);
  EXPECT_TRUE(has(run, "at start: texlift 0, ddraw 1"))
      << "nothing may be loaded while the system starts the drop-in\n" << run.output;
  expectTexliftOnce(run, replacement, systemDirectDraw());
}

// Started through the launcher as well: the launcher's texlift.dll is the one, installed
// once, whether it was taken from beside the game or from beside the launcher.
TEST_P(DropInOnTheSystemsDirectDraw, ThroughTheLauncherTooTexliftComesOnce) {
  const Pixels replacement = writePack();
  expectTexliftOnce(launch(GetParam().way), replacement, systemDirectDraw());
  ASSERT_TRUE(fs::exists(siblingProgram("texlift-launch").parent_path() / "texlift.dll"));
  fs::remove(folder_.path() / "texlift.dll");
  expectTexliftOnce(launch(GetParam().way), replacement, systemDirectDraw());
}

INSTANTIATE_TEST_SUITE_P(Ways, DropInOnTheSystemsDirectDraw, ::testing::ValuesIn(kWays),
                         CaseName());

// texlift-launch --dump with the drop-in beside the game: the dump build the launcher put in
// is the one installed, not the texlift.dll that stands beside the game as well.
TEST_F(DropInGame, ThroughTheLauncherTheDumpBuildIsTheOneInstalled) {
  writePack();
  ASSERT_TRUE(fs::exists(siblingProgram("texlift-launch").parent_path() / "texlift-dump.dll"));
  const WorkingDirectory inside(folder_.path());
  const ChildResult run = runChild(siblingProgram("texlift-launch"),
                                   {"--dump", "texlift_dropin_game.exe", "draw1", "shown"});
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_TRUE(has(run, "texlift modules: 0")) << run.output;
  for (int picture = 0; picture < kPictureCount; ++picture) {
    EXPECT_TRUE(has(run, "picture " + std::to_string(picture) +
                             " created 256x256 result 0x00000000"))
        << run.output;
  }
  const std::string uncatalogued = keyOf(surfaceWithPicture(2));
  EXPECT_TRUE(fs::exists(folder_.path() / "textures" / "dump" / (uncatalogued + ".bmp")));
}

// Two texlift modules in one game, the launcher's dump build and the texlift.dll the game
// loads itself: one log, begun afresh by the first, to which the second adds its line
// without cutting the first's, which go on to the game's end.
TEST_F(DropInGame, TwoModulesWriteOneLog) {
  writePack();
  fs::remove(folder_.path() / "ddraw.dll");
  fs::copy_file(built("texlift_versions_game.exe"), folder_.path() / "versions_game.exe");
  folder_.write("texlift.log", std::string(5000, '.') + "\r\n");
  const WorkingDirectory inside(folder_.path());
  const ChildResult run =
      runChild(siblingProgram("texlift-launch"),
               {"--dump", "versions_game.exe", (folder_.path() / "texlift.dll").string(),
                "draw1", "shown"});
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  const std::vector<std::string> lines = log();
  const std::string text = readBytes(folder_.path() / "texlift.log");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind(TEXLIFT_SESSION_START TEXLIFT_VERSION TEXLIFT_SESSION_OF, 0), 0u) << text;
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& line) {
                            return texlift_names::isSessionLine(line.c_str());
                          }),
            1) << text;
  const auto at = [&](const std::string& start) {
    return std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
             return line.rfind(start, 0) == 0;
           }) - lines.begin();
  };
  const auto aside = at("texlift.dll: another texlift module is already in the game; this one "
                        "stands aside");
  const auto totals = at("textures in all: ");
  ASSERT_LT(aside, static_cast<long>(lines.size())) << text;
  ASSERT_LT(totals, static_cast<long>(lines.size())) << text;
  EXPECT_LT(at("came in through texlift-launch"), aside) << text;
  EXPECT_LT(aside, totals) << "the first module's lines go on behind the second's\n" << text;
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find(" (no CR LF at its end)"), std::string::npos) << text;
    EXPECT_EQ(line.find(".."), std::string::npos) << "nothing of an earlier start\n" << text;
  }
}

// Several threads make the game's first DirectDraw call at once: each waits until the real
// DirectDraw is there, with texlift on it, and gets its own result.
TEST_F(DropInGame, FirstCallsOnSeveralThreadsAtOnceAllReachTheRealDirectDraw) {
  const Pixels replacement = writePack();
  const ChildResult run = play("draw1", true);
  for (int racer = 0; racer < 4; ++racer) {
    EXPECT_TRUE(has(run, "racer " + std::to_string(racer) + " enumerated result 0x00000000"))
        << run.output;
  }
  expectTexliftOnce(run, replacement, systemDirectDraw());
}

// A wrapper the player already uses, chained under the drop-in: it is the real DirectDraw,
// and its own work still happens once for each call of the game.
TEST_F(DropInGame, AChainedWrapperStillDoesItsWork) {
  chain(built("../wrapper/ddraw.dll"));
  const Pixels replacement = writePack();
  for (const auto& [way, call] : {std::pair{"draw1", "DirectDrawCreate"},
                                  std::pair{"draw7", "DirectDrawCreateEx"}}) {
    const ChildResult run = play(way);
    expectTexliftOnce(run, replacement, (folder_.path() / "ddraw.chain.dll").string());
    EXPECT_EQ(count(run.output, std::string("wrapper: ") + call + "\n"), 1u)
        << way << "\n" << run.output;
    expectChainNamed("2.5.0.7");
  }
}

// A wrapper that calls ddraw.dll, the drop-in, from its own start, while the drop-in is
// bringing it in on that very thread: the call is answered, not waited on for ever, and the
// game's own later call of that export reaches the real routine. (The game's first calls
// are its racers' enumerations; DirectDrawCreate comes after.)
TEST_F(DropInGame, AWrapperCallingBackAtItsStartIsAnswered) {
  chain(built("../calling-wrapper/ddraw.dll"));
  const Pixels replacement = writePack();
  const ChildResult run = play("draw1", true);
  EXPECT_TRUE(has(run, "wrapper: at start, ddraw.dll said 0x80004001")) << run.output;
  EXPECT_TRUE(has(run, "wrapper: at start, ddraw.dll's DirectDrawCreate said 0x80004001"))
      << run.output;
  expectTexliftOnce(run, replacement, (folder_.path() / "ddraw.chain.dll").string());
  expectChainNamed("unknown (it has no version resource)");
}

// The build of the fixed offsets, chained: that build is confirmed and patched, as when the
// launcher puts texlift over it.
TEST_F(DropInGame, OnTheBuildOfTheFixedOffsetsThoseArePatched) {
  chain(built("../fixture/ddraw.dll"));
  const Pixels replacement = writePack();
  const ChildResult run = play("draw1");
  expectTexliftOnce(run, replacement, (folder_.path() / "ddraw.chain.dll").string());
  for (const unsigned offset :
       {TEXLIFT_CREATE_SURFACE_OFFSET, TEXLIFT_LOCK_OFFSET, TEXLIFT_UNLOCK_OFFSET}) {
    char label[32];
    std::snprintf(label, sizeof label, "code at 0x%x: e9", offset);
    EXPECT_NE(run.output.find(label), std::string::npos) << label << "\n" << run.output;
  }
}

// A ddraw.chain.dll that is no DirectDraw is passed over for the system's own, and the log
// names it and says why. A copy of the drop-in there would lead every call back into it.
struct RefusedChainCase {
  const char* name;
  const char* why;
};
TEXLIFT_PRINTS_AS_NAME(RefusedChainCase)

const RefusedChainCase kRefusedChains[] = {
    {"NotAProgram", " cannot be loaded (error 193)"},
    {"ExportsNoDirectDrawCreate", " is no DirectDraw: it exports no DirectDrawCreate"},
    {"TheDropInItself", " is texlift's drop-in itself, which would lead every call back into it"},
};

class DropInRefusedChain : public DropInGame,
                           public ::testing::WithParamInterface<RefusedChainCase> {};

TEST_P(DropInRefusedChain, TheSystemsDirectDrawIsTakenAndTheLogSaysWhy) {
  const std::string kind = GetParam().name;
  if (kind == "NotAProgram") folder_.write("ddraw.chain.dll", "not a program");
  if (kind == "ExportsNoDirectDrawCreate") {
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    chain(fs::path(system) / "version.dll");
  }
  if (kind == "TheDropInItself") chain(built("drop-in/ddraw.dll"));
  const Pixels replacement = writePack();
  expectTexliftOnce(play("draw1"), replacement, systemDirectDraw());
  const fs::path named =
      pathInLine(log(), "ddraw.chain.dll: ",
                 std::string(GetParam().why) + ", so the system's DirectDraw is taken instead");
  ASSERT_FALSE(named.empty()) << readBytes(folder_.path() / "texlift.log");
  EXPECT_TRUE(fs::equivalent(named, folder_.path() / "ddraw.chain.dll")) << named;
}

INSTANTIATE_TEST_SUITE_P(Chains, DropInRefusedChain, ::testing::ValuesIn(kRefusedChains),
                         CaseName());

// Wine told to take only the drop-in (ddraw=n): there is no real DirectDraw behind it, and
// the log says so and what to set, whether texlift writes it or the drop-in does. Wine reads
// the override when a process starts, from the environment it was started in: these run as
// a ctest entry of their own (tests/CMakeLists.txt), with ddraw=n.
class DropInWithoutARealDirectDraw : public DropInGame,
                                     public ::testing::WithParamInterface<bool> {};

TEST_P(DropInWithoutARealDirectDraw, TheLogSaysWhatToSet) {
  char overrides[512] = "";
  GetEnvironmentVariableA("WINEDLLOVERRIDES", overrides, sizeof overrides);
  const std::string told = overrides;
  if (told.size() < 7 || told.compare(told.size() - 7, 7, "ddraw=n") != 0) {
    GTEST_SKIP() << "runs with WINEDLLOVERRIDES ending in ddraw=n, not " << told;
  }
  writePack();
  if (!GetParam()) fs::remove(folder_.path() / "texlift.dll");
  const ChildResult run = play("draw1");
  EXPECT_FALSE(has(run, "picture 0 created 256x256 result 0x00000000")) << run.output;
  const std::vector<std::string> lines = log();
  const auto said = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("ddraw.dll: the system's DirectDraw, ", 0) == 0 &&
           line.find(" cannot be loaded (error ") != std::string::npos &&
           line.find(", so the game gets no DirectDraw; under Wine, start the game with "
                     "WINEDLLOVERRIDES=ddraw=n,b (") != std::string::npos;
  });
  EXPECT_NE(said, lines.end()) << readBytes(folder_.path() / "texlift.log");
}

INSTANTIATE_TEST_SUITE_P(Texlift, DropInWithoutARealDirectDraw, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Beside" : "Missing"; });

// A game in a folder named in another script than the system's code page: the drop-in finds
// texlift.dll beside it, and when it is not there the log names the very path, in UTF-8.
TEST_F(DropInGame, InAFolderInAnyScriptTexliftIsFoundOrNamedRightly) {
  const Pixels replacement = writePack();
  const fs::path game = folder_.path() / fs::path(u8"ゲーム");
  fs::create_directories(game);
  for (const char* file : {"texlift_dropin_game.exe", "texlift.dll", "ddraw.dll"}) {
    fs::copy_file(folder_.path() / file, game / file);
  }
  fs::copy(folder_.path() / "textures", game / "textures", fs::copy_options::recursive);
  const auto playThere = [&] {
    const WorkingDirectory inside(game);
    // By its name in the current folder: the test's child runner takes ANSI paths.
    return runChild(".\\texlift_dropin_game.exe", {"draw1", (folder_.path() / "shown").string()});
  };
  expectTexliftOnce(playThere(), replacement, systemDirectDraw());
  fs::remove(game / "texlift.dll");
  ASSERT_EQ(playThere().exitCode, 0);
  const fs::path looked = pathInLine(
      logLines(game / "texlift.log"), "texlift.dll: not found beside the game (",
      ") nor put in by texlift-launch, so the game runs with its own textures");
  ASSERT_FALSE(looked.empty()) << readBytes(game / "texlift.log");
  EXPECT_EQ(looked.filename(), "texlift.dll");
  EXPECT_TRUE(fs::equivalent(looked.parent_path(), game)) << looked;
}

// Without texlift (none beside the game, or a file the system cannot load), the game plays
// with its own textures, every way, and each start writes texlift.log afresh, saying why.
struct MissingCase {
  const char* name;
  const char* texlift;  // what stands beside the game as texlift.dll; null: nothing
  const char* before;   // the log line ahead of the path
  const char* after;    // and behind it
};
TEXLIFT_PRINTS_AS_NAME(MissingCase)

const MissingCase kMissing[] = {
    {"NotThere", nullptr, "texlift.dll: not found beside the game (",
     ") nor put in by texlift-launch, so the game runs with its own textures"},
    {"NotADll", "not a program",
     "texlift.dll: ", " cannot be loaded (error 193), so the game runs with its own textures"},
};

class DropInWithoutTexlift : public DropInGame,
                             public ::testing::WithParamInterface<MissingCase> {};

TEST_P(DropInWithoutTexlift, TheGamePlaysWithItsOwnTexturesAndTheLogSaysWhy) {
  writePack();
  fs::remove(folder_.path() / "texlift.dll");
  if (GetParam().texlift != nullptr) folder_.write("texlift.dll", GetParam().texlift);
  folder_.write("texlift.log", "a line of an earlier start, longer than this start's log " +
                                   std::string(2000, '.') + "\r\n");
  for (const WayCase& way : kWays) {
    const ChildResult run = play(way.way);
    ASSERT_EQ(run.exitCode, 0) << way.way << "\n" << run.output << run.errors;
    EXPECT_TRUE(has(run, "texlift modules: 0")) << run.output;
    for (int picture = 0; picture < kPictureCount; ++picture) {
      EXPECT_TRUE(has(run, "picture " + std::to_string(picture) +
                               " created 256x256 result 0x00000000"))
          << way.way << "\n" << run.output;
      Pixels drawn(256 * 512);
      drawPicture(picture, drawn.data(), 512);
      EXPECT_TRUE(shown(picture) == drawn) << way.way << ": picture " << picture;
    }
    // This start's session line and its word, and nothing of an earlier start.
    const std::vector<std::string> lines = logLines(folder_.path() / "texlift.log");
    ASSERT_EQ(lines.size(), 2u) << way.way << "\n" << readBytes(folder_.path() / "texlift.log");
    const std::string& session = lines[0];
    EXPECT_TRUE(texlift_names::isSessionLine(session.c_str())) << session;
    EXPECT_EQ(session.rfind(TEXLIFT_SESSION_START TEXLIFT_VERSION TEXLIFT_SESSION_OF, 0), 0u) << session;
    const fs::path folder(session.substr(session.find(TEXLIFT_SESSION_IN) + 5));
    EXPECT_TRUE(fs::equivalent(folder, folder_.path())) << session;
    const std::string& word = lines.back();
    const std::string before = GetParam().before, after = GetParam().after;
    ASSERT_GT(word.size(), before.size() + after.size()) << word;
    EXPECT_EQ(word.substr(0, before.size()), before) << word;
    EXPECT_EQ(word.substr(word.size() - after.size()), after) << word;
    const fs::path looked(word.substr(before.size(), word.size() - before.size() - after.size()));
    EXPECT_EQ(looked.filename(), "texlift.dll") << word;
    EXPECT_TRUE(fs::equivalent(looked.parent_path(), folder_.path())) << word;
  }
}

INSTANTIATE_TEST_SUITE_P(Texlift, DropInWithoutTexlift, ::testing::ValuesIn(kMissing),
                         CaseName());

// The log's first lines say which road brought texlift in, whichever the game had beside it.
struct RoadCase {
  const char* name;
  const char* line;
};
TEXLIFT_PRINTS_AS_NAME(RoadCase)

const RoadCase kRoads[] = {
    {"DropIn", "came in through the drop-in ddraw.dll, at the game's first DirectDraw call"},
    {"Launcher", "came in through texlift-launch, before the game's own code ran"},
    {"LoadedByTheGame",
     "came in loaded by the game itself (neither texlift-launch nor the drop-in)"},
};

class TexliftsRoad : public DropInGame, public ::testing::WithParamInterface<RoadCase> {
 protected:
  ChildResult start() {
    const std::string road = GetParam().name;
    if (road == "DropIn") return play("draw1");
    if (road == "Launcher") return launch("draw1");
    // A game that loads texlift.dll itself, with no drop-in beside it.
    fs::remove(folder_.path() / "ddraw.dll");
    fs::copy_file(built("texlift_versions_game.exe"), folder_.path() / "versions_game.exe");
    const WorkingDirectory inside(folder_.path());
    return runChild(folder_.path() / "versions_game.exe",
                    {(folder_.path() / "texlift.dll").string(), "draw1", "shown"});
  }
};

TEST_P(TexliftsRoad, IsSaidInTheLogsFirstLines) {
  writePack();
  const ChildResult run = start();
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  const std::vector<std::string> lines = logLines(folder_.path() / "texlift.log");
  const auto said = std::find(lines.begin(), lines.end(), GetParam().line);
  ASSERT_NE(said, lines.end()) << readBytes(folder_.path() / "texlift.log");
  EXPECT_LT(said - lines.begin(), 4) << readBytes(folder_.path() / "texlift.log");
  for (const RoadCase& other : kRoads) {
    if (&other.line[0] != &GetParam().line[0]) {
      EXPECT_EQ(std::find(lines.begin(), lines.end(), other.line), lines.end()) << other.line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, TexliftsRoad, ::testing::ValuesIn(kRoads), CaseName());

// Whichever road, the catalogue's own faults follow its line in the log, and the textures
// they leave out are told as not catalogued.
TEST_P(TexliftsRoad, TheCataloguesFaultsFollowItsLine) {
  writePack();
  const std::string wall = keyOf(surfaceWithPicture(0));
  std::string shouted = wall;
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  folder_.write("textures/config.cfg", "\xEF\xBB\xBF; saved from Notepad\r\n" + shouted +
                                           " = brick.bmp\r\n");
  const ChildResult run = start();
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  const std::vector<std::string> lines = log();
  const auto read = std::find(lines.begin(), lines.end(),
                              "catalogue textures\\config.cfg read, entries: 1");
  ASSERT_NE(read, lines.end()) << readBytes(folder_.path() / "texlift.log");
  const std::vector<std::string> expected = {
      "textures\\config.cfg: begins with a UTF-8 byte-order mark, which the module reads as "
      "part of the first line: save it without one",
      "textures\\config.cfg:1: no equals sign: the module makes no entry of this line",
  };
  ASSERT_GE(lines.end() - read, 4);
  EXPECT_EQ(std::vector<std::string>(read + 1, read + 3), expected);
  EXPECT_EQ(read[3].rfind("textures\\config.cfg:2: key '" + shouted + "' can never match: ", 0),
            0u) << read[3];
  EXPECT_NE(std::find(lines.begin(), lines.end(), wall + " stretched: not catalogued"),
            lines.end()) << readBytes(folder_.path() / "texlift.log");
}

TEST_F(DropInGame, WithoutTheCatalogueTheGameStopsAsThroughTheLauncher) {
  const ChildResult run = play("draw1");
  ASSERT_EQ(run.boxes.size(), 1u) << run.output;
  EXPECT_EQ(run.boxes[0].caption, "Error");
  EXPECT_EQ(run.boxes[0].text, "Failed to load texture config");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(has(run, "picture 0 created 256x256 result 0x00000000")) << run.output;
  const std::vector<std::string> lines = logLines(folder_.path() / "texlift.log");
  const auto stop = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.rfind("stop \"Failed to load texture config\": textures\\config.cfg is missing", 0) == 0;
  });
  EXPECT_NE(stop, lines.end()) << "texlift.log says why the game stopped";
}

// Every export, through the drop-in and straight on the system's ddraw.dll. bytes: the
// arguments of an export the child has no particular call for; missing: what the drop-in
// gives when the real DirectDraw has no such export (Windows' own that Wine lacks).
struct ExportCase {
  const char* name;
  unsigned bytes;
  const char* missing;
};
TEXLIFT_PRINTS_AS_NAME(ExportCase)

const ExportCase kExports[] = {
    {"AcquireDDThreadLock", 0, "result 0x00000000 popped 0"},
    {"CompleteCreateSysmemSurface", 4, "result 0x80004001 popped 4"},
    {"D3DParseUnknownCommand", 8, "result 0x80004001 popped 8"},
    {"DDGetAttachedSurfaceLcl", 12, "result 0x80004001 popped 12"},
    {"DDHAL32_VidMemAlloc", 16, nullptr},
    {"DDHAL32_VidMemFree", 12, nullptr},
    {"DDInternalLock", 8, nullptr},
    {"DDInternalUnlock", 4, nullptr},
    {"DSoundHelp", 12, nullptr},
    {"DirectDrawCreate", 0, nullptr},
    {"DirectDrawCreateClipper", 0, nullptr},
    {"DirectDrawCreateEx", 0, nullptr},
    {"DirectDrawEnumerateA", 0, nullptr},
    {"DirectDrawEnumerateExA", 0, nullptr},
    {"DirectDrawEnumerateExW", 0, nullptr},
    {"DirectDrawEnumerateW", 0, nullptr},
    {"DllCanUnloadNow", 0, nullptr},
    {"DllGetClassObject", 0, nullptr},
    {"DllRegisterServer", 0, nullptr},
    {"DllUnregisterServer", 0, nullptr},
    {"GetDDSurfaceLocal", 12, "result 0x80004001 popped 12"},
    {"GetNextMipMap", 4, nullptr},
    {"GetOLEThunkData", 4, "result 0x00000000 popped 4"},
    {"GetSurfaceFromDC", 0, nullptr},
    {"HeapVidMemAllocAligned", 20, nullptr},
    {"InternalLock", 8, nullptr},
    {"InternalUnlock", 4, nullptr},
    {"LateAllocateSurfaceMem", 16, nullptr},
    {"RegisterSpecialCase", 16, "result 0x80004001 popped 16"},
    {"ReleaseDDThreadLock", 0, "result 0x00000000 popped 0"},
    {"SetAppCompatData", 8, "result 0x80004001 popped 8"},
    {"VidMemAlloc", 12, nullptr},
    {"VidMemAmountFree", 4, nullptr},
    {"VidMemFini", 4, nullptr},
    {"VidMemFree", 8, nullptr},
    {"VidMemInit", 20, nullptr},
    {"VidMemLargestFree", 4, nullptr},
};

class DropInExport : public ::testing::TestWithParam<ExportCase> {
 protected:
  static ChildResult call(const std::string& ddraw) {
    return runChild(siblingProgram("texlift_dropin_exports_child"),
                    {ddraw, GetParam().name, std::to_string(GetParam().bytes)});
  }
};

TEST_P(DropInExport, GivesTheRealDirectDrawsResult) {
  const ChildResult real = call("system");
  const ChildResult dropIn = call(built("drop-in/ddraw.dll").string());
  ASSERT_EQ(real.exitCode, 0) << real.output << real.errors;
  ASSERT_EQ(dropIn.exitCode, 0) << dropIn.output << dropIn.errors;
  if (GetParam().missing != nullptr) {
    ASSERT_EQ(real.output, "absent\n") << "Wine now has " << GetParam().name;
    EXPECT_EQ(dropIn.output, std::string(GetParam().missing) + "\n");
    return;
  }
  EXPECT_NE(real.output, "absent\n");
  EXPECT_EQ(dropIn.output, real.output);
}

INSTANTIATE_TEST_SUITE_P(Exports, DropInExport, ::testing::ValuesIn(kExports), CaseName());

// The names a DLL exports, read from its image, mapped without being started.
std::vector<std::string> exportNames(const std::string& path) {
  const HMODULE module = LoadLibraryExA(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  std::vector<std::string> found;
  if (module == nullptr) return found;
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const DWORD at = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress;
  if (at == 0) return found;
  const auto* directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + at);
  const auto* offsets = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
  for (DWORD i = 0; i < directory->NumberOfNames; ++i) {
    found.emplace_back(reinterpret_cast<const char*>(base + offsets[i]));
  }
  return found;
}

// The drop-in has every export of Windows' and Wine's ddraw.dll, and its mark.
TEST(DropIn, ExportsWhatWinesDirectDrawExports) {
  const std::vector<std::string> ours = exportNames(built("drop-in/ddraw.dll").string());
  const std::vector<std::string> wine = exportNames(systemDirectDraw());
  ASSERT_FALSE(wine.empty());
  for (const std::string& name : wine) {
    EXPECT_NE(std::find(ours.begin(), ours.end(), name), ours.end()) << name;
  }
  std::vector<std::string> expected;
  for (const ExportCase& e : kExports) expected.emplace_back(e.name);
  expected.emplace_back("texliftDropIn");
  EXPECT_EQ(ours, expected) << "every export is tested above";
}

// The module's one way in besides the system's notifications: the drop-in's call.
TEST(DropIn, TheModuleExportsOnlyTheDropInsCall) {
  for (const char* module : texlift_names::kModuleFiles) {
    EXPECT_EQ(exportNames(built(module).string()), std::vector<std::string>{TEXLIFT_INSTALL_EXPORT})
        << module;
  }
}

}  // namespace
