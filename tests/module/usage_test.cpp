// The shipped texlift.dll on Wine's own ddraw.dll in a game that uses its textures as real
// games do: locked again, mipmapped, released while locked, filled by blits, thousands at
// once. Every picture is compared with one the test makes itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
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

struct Version {
  const char* name;
  const char* number;
};
TEXLIFT_PRINTS_AS_NAME(Version)
const Version kVersions[] = {{"DirectDraw1", "1"}, {"DirectDraw7", "7"}};

// A game folder whose pack replaces the brick wall (picture 0), names a missing file for the
// checkerboard (1, kept) and does not know the gradient (2, stretched).
class UsageGame : public GameFolder {
 protected:
  void SetUp() override {
    folder_.write("textures/config.cfg", keyOf(surfaceWithPicture(0)) + " = brick.bmp\n" +
                                             keyOf(surfaceWithPicture(1)) + " = missing.bmp\n");
    folder_.write("textures/brick.bmp", textureFileBytes(replacement_));
  }

  ChildResult play(const std::string& version, const std::vector<std::string>& scene,
                   const char* module = "texlift.dll", const char* game = "texlift_usage_game") {
    const WorkingDirectory inside(folder_.path());
    std::filesystem::create_directories(folder_.path() / "shown");
    const std::string without = "-";  // the game alone
    std::vector<std::string> arguments{
        module == without ? without : (siblingProgram(game).parent_path() / module).string(),
        version, scene[0], "shown"};
    arguments.insert(arguments.end(), scene.begin() + 1, scene.end());
    return runChild(siblingProgram(game), arguments, {}, 240);
  }

  Pixels shownAs(const std::string& name) const {
    const std::string bytes = readBytes(folder_.path() / "shown" / (name + ".raw"));
    return Pixels(bytes.begin(), bytes.end());
  }

  // What the module makes of each picture on a fresh surface.
  Pixels expected(int picture) const {
    if (picture == 0) return replacement_;
    if (picture == 1) return surfaceWithPicture(1);
    return stretchedCorner(surfaceWithPicture(2));
  }

  const Pixels replacement_ = replacementPixels(42);
};

class Relocked : public UsageGame, public ::testing::WithParamInterface<Version> {};

TEST_P(Relocked, TexturesLockedAgainUnchangedStayExactlyAsTheyWere) {
  const ChildResult run = play(GetParam().number, {"relock"});
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  for (int picture = 0; picture < kPictureCount; ++picture) {
    EXPECT_TRUE(shownAs("relocked_" + std::to_string(picture)) == expected(picture))
        << "picture " << picture << ": two more locks without drawing change nothing";
  }
}

TEST_P(Relocked, APictureDrawnAgainGetsTheKeyItHasOnAFreshSurface) {
  const ChildResult run = play(GetParam().number, {"relock"});
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  for (int picture = 0; picture < kPictureCount; ++picture) {
    EXPECT_TRUE(shownAs("redrawn_" + std::to_string(picture)) == replacement_)
        << "the brick wall drawn again over what picture " << picture
        << " became is replaced by its entry";
  }
}

TEST_P(Relocked, TheDumpBuildDumpsAndLogsOnlyTheGamesOwnKeys) {
  std::filesystem::create_directories(folder_.path() / "textures" / "dump");
  const ChildResult run = play(GetParam().number, {"relock"}, "texlift-dump.dll");
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  std::set<std::string> gameKeys;
  for (int picture = 0; picture < kPictureCount; ++picture) {
    gameKeys.insert(keyOf(surfaceWithPicture(picture)));
  }
  for (const auto& dumped : std::filesystem::directory_iterator(folder_.path() / "textures" / "dump")) {
    EXPECT_TRUE(gameKeys.count(dumped.path().stem().string()) == 1)
        << dumped.path().filename() << " is not a picture the game drew";
  }
  const std::string log = readBytes(folder_.path() / "logi.log");
  const std::regex keyLine("^([0-9a-f]{1,8}) ");
  std::size_t lines = 0;
  for (std::size_t at = 0; at < log.size();) {
    const std::size_t end = std::min(log.find('\n', at), log.size());
    const std::string line = log.substr(at, end - at);
    std::smatch key;
    if (std::regex_search(line, key, keyLine)) {
      ++lines;
      EXPECT_TRUE(gameKeys.count(key[1]) == 1) << "logi.log speaks of another key: " << line;
    }
    at = end + 1;
  }
  EXPECT_GT(lines, 0u) << log;
}

INSTANTIATE_TEST_SUITE_P(Versions, Relocked, ::testing::ValuesIn(kVersions), CaseName());

// Pixel formats as their masks give them, and the rounded 2x2 average of each channel.
struct Format {
  const char* name;
  const char* choice;
  std::uint16_t masks[4];  // red, green, blue, alpha
};

Pixels halved(const Pixels& above, int side, const Format& format) {
  Pixels level(static_cast<std::size_t>(side) * side * 2);
  const int aboveSide = side * 2;
  const auto at = [&](int x, int y) {
    std::uint16_t p;
    std::memcpy(&p, &above[(static_cast<std::size_t>(y) * aboveSide + x) * 2], 2);
    return p;
  };
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const std::uint16_t four[] = {at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1),
                                    at(2 * x + 1, 2 * y + 1)};
      std::uint16_t pixel = 0;
      for (const std::uint16_t mask : format.masks) {
        if (mask == 0) continue;
        const int shift = __builtin_ctz(mask);
        int sum = 0;
        for (const std::uint16_t p : four) sum += (p & mask) >> shift;
        pixel = static_cast<std::uint16_t>(pixel | ((((sum + 2) / 4) << shift) & mask));
      }
      std::memcpy(&level[(static_cast<std::size_t>(y) * side + x) * 2], &pixel, 2);
    }
  }
  return level;
}

// The game's own 256x256 picture, as its lock reads it back.
Pixels gamesPicture(int picture) {
  Pixels pixels(256 * 256 * 2);
  drawPicture(picture, pixels.data(), 512);
  return pixels;
}

// What the game draws into a smaller level of its own side, as it reads it back.
Pixels flatLevel(int side) {
  Pixels pixels(static_cast<std::size_t>(side) * side * 2);
  for (std::size_t i = 0; i < pixels.size(); i += 2) {
    pixels[i] = 0x34;
    pixels[i + 1] = 0x12;
  }
  return pixels;
}


struct ChainCase {
  const char* name;
  const char* version;
  Format format;
  int levels;  // 0: the whole chain
  const char* order;  // "top": the game draws the top first, "levels": the smaller ones first
};
TEXLIFT_PRINTS_AS_NAME(ChainCase)

const Format k565{"565", "565", {0xF800, 0x07E0, 0x001F, 0}};
const Format k4444{"4444", "4444", {0x0F00, 0x00F0, 0x000F, 0xF000}};
const ChainCase kChains[] = {
    {"DirectDraw1_565_WholeChain", "1", k565, 0, "top"},
    {"DirectDraw7_565_FiveLevels", "7", k565, 5, "top"},
    {"DirectDraw1_4444_FiveLevels", "1", k4444, 5, "top"},
    {"DirectDraw7_4444_WholeChain", "7", k4444, 0, "top"},
    {"DirectDraw7_565_TopDrawnLast", "7", k565, 0, "levels"},
    {"DirectDraw1_4444_TopDrawnLast", "1", k4444, 5, "levels"},
};

class Mipmapped : public UsageGame, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(Mipmapped, EveryLevelShowsTheTopAtItsOwnSize) {
  const ChainCase& chain = GetParam();
  const ChildResult run = play(chain.version, {"mipmap", chain.format.choice,
                                               std::to_string(chain.levels), chain.order});
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  // The game's whole chain of 256x256 has nine levels, and the enlarged one as many.
  const int levels = chain.levels == 0 ? 9 : chain.levels;
  for (int picture = 0; picture < kPictureCount; ++picture) {
    const std::string number = std::to_string(picture);
    ASSERT_TRUE(has(run, "chain " + number + " has " + std::to_string(levels) + " levels"))
        << "the chain DirectDraw made from the enlarged request\n" << run.output;
    ASSERT_TRUE(has(run, "the game's chain " + number + " has " + std::to_string(levels) +
                             " levels"))
        << "the game walks as many levels as it asked for\n" << run.output;
    Pixels level = expected(picture);
    EXPECT_TRUE(shownAs("mip_" + number + "_0") == level) << "picture " << picture << ", top level";
    EXPECT_TRUE(shownAs("mip_" + number + "_0.read") == gamesPicture(picture))
        << "picture " << picture << ": the game reads back its own top level";
    for (int n = 1; n < levels; ++n) {
      const int side = 1024 >> n;
      level = halved(level, side, chain.format);
      EXPECT_TRUE(shownAs("mip_" + number + "_" + std::to_string(n)) == level)
          << "picture " << picture << ", level " << n << " (" << side << "x" << side << ")";
      const int own = 256 >> n;
      EXPECT_TRUE(shownAs("mip_" + number + "_" + std::to_string(n) + ".read") == flatLevel(own))
          << "picture " << picture << ", level " << n << ": the game reads back what it drew";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, Mipmapped, ::testing::ValuesIn(kChains), CaseName());

struct ReleaseCase {
  const char* name;
  const char* version;
  int side;
};
TEXLIFT_PRINTS_AS_NAME(ReleaseCase)
const ReleaseCase kReleases[] = {
    {"DirectDraw1_AnotherSize", "1", 128},
    {"DirectDraw7_AnotherSize", "7", 128},
    {"DirectDraw1_TheSameSize", "1", 256},
    {"DirectDraw7_TheSameSize", "7", 256},
};

class ReleasedWhileLocked : public UsageGame, public ::testing::WithParamInterface<ReleaseCase> {};

TEST_P(ReleasedWhileLocked, TheNextSurfaceIsHandledOnlyAsItsOwnLockSays) {
  const ChildResult run = play(GetParam().version, {"released", std::to_string(GetParam().side)});
  ASSERT_EQ(run.exitCode, 0) << "no crash\n" << run.output << run.errors;
  EXPECT_TRUE(has(run, "pointer reused")) << "DirectDraw gave the pointer anew\n" << run.output;
  EXPECT_TRUE(has(run, "buffer words changed 0"))
      << "nothing written into the game's buffer where the released pixels were\n"
      << run.output;
  EXPECT_EQ(run.output.find("released pixels changed"), run.output.find("released pixels changed 0"))
      << "nothing written where the released texture's pixels were\n" << run.output;
  if (GetParam().side == 128) {
    EXPECT_TRUE(shownAs("released") == Pixels(128 * 128 * 2, 0x5A)) << "left as the game drew it";
  } else {
    EXPECT_TRUE(shownAs("released") == expected(1)) << "the checkerboard, kept as its key says";
  }
}

INSTANTIATE_TEST_SUITE_P(Surfaces, ReleasedWhileLocked, ::testing::ValuesIn(kReleases),
                         CaseName());

class BlitUploads : public UsageGame, public ::testing::WithParamInterface<Version> {};

TEST_P(BlitUploads, AWholeTextureBlittedFromStagingIsHandledAsAnUpload) {
  const ChildResult run = play(GetParam().number, {"blit"});
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  for (int picture = 0; picture < kPictureCount; ++picture) {
    for (const char* way : {"blt", "bltfast"}) {
      for (const char* source : {"own", "enlarged"}) {
        const std::string name =
            std::string(way) + "_" + source + "_" + std::to_string(picture);
        EXPECT_TRUE(shownAs(name) == expected(picture))
            << name << ": picture " << picture << " by " << way << " from a staging surface "
            << (std::string(source) == "own" ? "of its own size" : "the module enlarged");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, BlitUploads, ::testing::ValuesIn(kVersions), CaseName());

// A 2 GiB game and a large-address-aware one; the count of textures each makes at once is
// more than the module enlarges in its space, and fewer than its reserve then holds at the
// game's own size.
struct ManyCase {
  const char* name;
  const char* game;
  const char* count;
  double fitting;  // the least share of what fits that is enlarged
};
TEXLIFT_PRINTS_AS_NAME(ManyCase)
const ManyCase kMany[] = {{"TwoGiB", "texlift_usage_game", "1500", 0.8},
                          {"LargeAddressAware", "texlift_usage_game_large", "2500", 0.85}};

class ThousandsOfTextures : public UsageGame, public ::testing::WithParamInterface<ManyCase> {};

TEST_P(ThousandsOfTextures, EveryCreationAndLockSucceedsAndEveryEnlargedOneIsHandled) {
  const std::string count = GetParam().count;
  const ChildResult run = play("7", {"many", count}, "texlift.dll", GetParam().game);
  std::printf("%s", run.output.c_str());
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  const std::regex counts("made " + count +
                          ", large ([0-9]+), handled ([0-9]+), create failures 0, "
                          "lock failures 0");
  std::smatch found;
  ASSERT_TRUE(std::regex_search(run.output, found, counts)) << run.output;
  EXPECT_GT(std::stoi(found[1]), 0) << "textures are enlarged while there is room";
  EXPECT_LT(std::stoi(found[1]), std::stoi(count)) << "the space holds fewer enlarged";
  EXPECT_EQ(found[1], found[2]) << "every texture that was enlarged is stretched";
  const std::string log = readBytes(folder_.path() / "texlift.log");
  const std::string inAll = "in all, " + std::to_string(std::stoi(count) - std::stoi(found[1])) +
                            " textures were left at the game's own size";
  EXPECT_NE(log.find(inAll), std::string::npos) << "the player learns how many\n" << log;
}

// The game loads textures until the module stops enlarging them, then still gets a buffer
// of 256 MiB and makes more textures at its own size, whichever it asks for first; and the
// module has enlarged most of what the same game without it fits of the 1024x1024 texture
// and the view beside it.
TEST_P(ThousandsOfTextures, TheGameStillGetsItsBufferAfterTheTexturesThatFit) {
  const ChildResult fits = play("7", {"fit"}, "-", GetParam().game);
  ASSERT_EQ(fits.exitCode, 0) << fits.output << fits.errors;
  std::smatch found;
  ASSERT_TRUE(std::regex_search(fits.output, found, std::regex("fit ([0-9]+)"))) << fits.output;
  const int fit = std::stoi(found[1]);
  for (const char* first : {"buffer", "textures"}) {
    const ChildResult run = play("7", {"room", first}, "texlift.dll", GetParam().game);
    EXPECT_TRUE(has(run, "VirtualAlloc of 256 MiB got")) << first << " first\n" << run.output;
    EXPECT_TRUE(has(run, "new of 256 MiB got")) << first << " first\n" << run.output;
    EXPECT_TRUE(has(run, "later textures 128 of 128, enlarged 0"))
        << first << " first\n" << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
    const std::regex loaded("loaded [0-9]+, enlarged ([0-9]+)");
    ASSERT_TRUE(std::regex_search(run.output, found, loaded)) << run.output;
    const int enlarged = std::stoi(found[1]);
    std::printf("%s, %s first: enlarged %d of the %d that fit: %.3f\n", GetParam().name, first,
                enlarged, fit, static_cast<double>(enlarged) / fit);
    EXPECT_GE(enlarged, GetParam().fitting * fit) << run.output;
  }
}

INSTANTIATE_TEST_SUITE_P(AddressSpaces, ThousandsOfTextures, ::testing::ValuesIn(kMany),
                         CaseName());

}  // namespace
