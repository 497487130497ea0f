// The shipped texlift.dll on Wine's own ddraw.dll, seen from the game: whatever the game
// reads back of its surfaces (results, sizes, formats, pixels, device contexts, pointers)
// is what it reads without texlift, byte for byte, while the texture Direct3D draws holds
// what texlift makes of it. Each scene is played twice, with texlift and without.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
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
namespace fs = std::filesystem;

// What the player's texture holds: the pack's bitmap (in the surface's format), the file
// written over it while the game played, or the game's own picture kept in the corner or
// stretched over the whole.
enum class Made {
  replaced,
  replacedBy32Bits,
  replacedByTheNewFile,
  kept,
  stretched,
  // The brick wall replaced, with the stretched picture's top-left 64x64 loaded at 128,128.
  replacedWithALoadedPiece,
};

struct Shown {
  const char* file;  // player_FILE.raw
  Made made;
  const char* from;  // kept and stretched: what the game read back of it without texlift
};

struct SceneCase {
  const char* name;
  const char* version;
  std::vector<std::string> scene;
  std::vector<Shown> shown;
  bool needsDirect3D = false;  // a Direct3D device, which Wine makes only over OpenGL
};
TEXLIFT_PRINTS_AS_NAME(SceneCase)

const std::vector<Shown> kLoader = {{"loaded", Made::stretched, "loaded"}};
const std::vector<Shown> kReadBack = {{"readback", Made::kept, "readback"},
                                      {"fade_3", Made::stretched, "fade_3"}};
const std::vector<Shown> kGdi = {{"gdi", Made::stretched, "gdi"}};
const std::vector<Shown> kPointers = {{"unlocked_through_another", Made::replaced, ""},
                                      {"drawn_after_the_release", Made::replaced, ""}};
const std::vector<Shown> kNoTextures = {{"argb_brick", Made::replacedBy32Bits, ""},
                                        {"argb_gradient", Made::stretched, "argb_gradient"}};
const std::vector<Shown> kRewrite = {{"first", Made::replaced, ""},
                                     {"again", Made::replacedByTheNewFile, ""},
                                     {"fresh", Made::replacedByTheNewFile, ""}};
const std::vector<Shown> kLost = {{"before", Made::stretched, "before"},
                                  {"uploaded", Made::replaced, ""}};

const std::vector<Shown> kDeviceLoad = {{"whole", Made::stretched, "whole"},
                                        {"area", Made::replacedWithALoadedPiece, "from"}};

const SceneCase kScenes[] = {
    {"DirectDraw1_SpriteSheet", "1", {"sprites"}, {}},
    {"DirectDraw7_SpriteSheet", "7", {"sprites"}, {}},
    {"DirectDraw1_BitmapLoader", "1", {"loader"}, kLoader},
    {"DirectDraw7_BitmapLoader", "7", {"loader"}, kLoader},
    {"DirectDraw1_PartialLocksAndColourFills", "1", {"partial"}, {}},
    {"DirectDraw7_PartialLocksAndColourFills", "7", {"partial"}, {}},
    {"DirectDraw1_ReadBackAndFade", "1", {"readback"}, kReadBack},
    {"DirectDraw7_ReadBackAndFade", "7", {"readback"}, kReadBack},
    {"DirectDraw1_Sizes", "1", {"sizes"}, {}},
    {"DirectDraw7_Sizes", "7", {"sizes"}, {}},
    {"DirectDraw1_DescriptionInReadOnlyMemory", "1", {"description"}, {}},
    {"DirectDraw7_DescriptionInReadOnlyMemory", "7", {"description"}, {}},
    {"DirectDraw1_Gdi", "1", {"gdi"}, kGdi},
    {"DirectDraw7_Gdi", "7", {"gdi"}, kGdi},
    {"DirectDraw1_SeveralPointers", "1", {"pointers"}, kPointers},
    {"DirectDraw7_SeveralPointers", "7", {"pointers"}, kPointers},
    {"DirectDraw1_BlitsBetweenTextures", "1", {"texblits"}, {}},
    {"DirectDraw7_BlitsBetweenTextures", "7", {"texblits"}, {}},
    {"DirectDraw1_SurfacesThatAreNo16BitTexture", "1", {"notextures"}, kNoTextures},
    {"DirectDraw7_SurfacesThatAreNo16BitTexture", "7", {"notextures"}, kNoTextures},
    {"DirectDraw1_ReplacementRewritten", "1", {"rewrite", "textures\\brick_new.bmp"}, kRewrite},
    {"DirectDraw7_ReplacementRewritten", "7", {"rewrite", "textures\\brick_new.bmp"}, kRewrite},
    {"DirectDraw1_LostAndRestored", "1", {"lost"}, kLost},
    {"DirectDraw7_LostAndRestored", "7", {"lost"}, kLost},
    {"DirectDraw7_Direct3DDeviceLoad", "7", {"deviceload"}, kDeviceLoad, true},
};

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each line the game said differently, with what it said without texlift.
std::string linesThatDiffer(const std::string& with, const std::string& without) {
  const std::vector<std::string> a = linesOf(with), b = linesOf(without);
  std::ostringstream out;
  int shown = 0;
  for (std::size_t i = 0; i < std::max(a.size(), b.size()) && shown < 40; ++i) {
    const std::string got = i < a.size() ? a[i] : "(nothing)";
    const std::string wanted = i < b.size() ? b[i] : "(nothing)";
    if (got == wanted) continue;
    out << "  with texlift:    " << got << "\n  without texlift: " << wanted << "\n";
    ++shown;
  }
  return out.str();
}

std::string bytesOf(const Pixels& pixels) { return std::string(pixels.begin(), pixels.end()); }

class GamesOwnView : public GameFolder, public ::testing::WithParamInterface<SceneCase> {
 protected:
  // The small games' pack, the key of the brick wall as a 32-bit texture beside it, and the
  // file the rewriting scene copies over the brick wall's.
  void writePack() {
    writeThePack();
    const Pixels brick32 = converted(pictureBytes(0), kLayout1555, kLayout8888);
    const std::string config = readBytes(folder_.path() / "textures" / "config.cfg");
    folder_.write("textures/config.cfg",
                  config + keyOf(inCorner(brick32, 4)) + " = brick.bmp\n");
    folder_.write("textures/brick_new.bmp", textureFileBytes(newReplacement_));
  }

  ChildResult play(bool withTexlift) {
    writePack();
    const WorkingDirectory inside(folder_.path());
    const std::string out = withTexlift ? "with" : "without";
    fs::create_directories(folder_.path() / out);
    const fs::path game = siblingProgram("texlift_view_game");
    std::vector<std::string> arguments{
        withTexlift ? (game.parent_path() / "texlift.dll").string() : "-", GetParam().version,
        GetParam().scene[0], out};
    arguments.insert(arguments.end(), GetParam().scene.begin() + 1, GetParam().scene.end());
    return runChild(game, arguments, {}, 120);
  }

  std::string file(const char* run, const std::string& name) const {
    const fs::path path = folder_.path() / run / (name + ".raw");
    return fs::exists(path) ? readBytes(path) : std::string();
  }

  // What texlift should make of the game's picture.
  std::string expected(const Shown& shown) const {
    switch (shown.made) {
      case Made::replaced: return bytesOf(replacement_);
      case Made::replacedBy32Bits:
        // The files hold no alpha: a 32-bit texture made from one is opaque.
        return bytesOf(converted(replacement_, kLayout555, kLayout8888));
      case Made::replacedByTheNewFile: return bytesOf(newReplacement_);
      case Made::kept:
      case Made::stretched:
      case Made::replacedWithALoadedPiece: break;
    }
    const std::string own = file("without", shown.from);
    const int pixelBytes = static_cast<int>(own.size() / (256 * 256));
    if (own.size() != static_cast<std::size_t>(pixelBytes) * 256 * 256 || pixelBytes == 0) {
      return "(the game's own picture is not 256x256)";
    }
    const Pixels corner = inCorner(Pixels(own.begin(), own.end()), pixelBytes);
    if (shown.made == Made::replacedWithALoadedPiece) {
      // The piece at four times its size and place, on the textures Direct3D draws.
      const Pixels stretched = stretchedCorner(corner, 2);
      Pixels made = replacement_;
      for (int y = 0; y < 256; ++y) {
        std::copy_n(&stretched[static_cast<std::size_t>(y) * 2048], 512,
                    &made[static_cast<std::size_t>(512 + y) * 2048 + 1024]);
      }
      return bytesOf(made);
    }
    return bytesOf(shown.made == Made::kept ? corner : stretchedCorner(corner, pixelBytes));
  }

  const Pixels replacement_ = replacementPixels(42);
  const Pixels newReplacement_ = replacementPixels(77);
};

const char* madeName(Made made) {
  switch (made) {
    case Made::replaced: return "replaced by the pack's bitmap";
    case Made::replacedBy32Bits: return "replaced by the pack's bitmap in the surface's format";
    case Made::replacedByTheNewFile: return "replaced by the bitmap written while the game played";
    case Made::kept: return "kept";
    case Made::stretched: return "stretched";
    case Made::replacedWithALoadedPiece: return "replaced, with a piece of the stretched one loaded";
  }
  return "";
}

TEST_P(GamesOwnView, IsWhatItIsWithoutTexliftWhileThePlayerSeesTexliftsPicture) {
  const ChildResult without = play(false);
  ASSERT_FALSE(without.timedOut) << without.output << without.errors;
  if (GetParam().needsDirect3D && without.output.find("CreateDevice 0x00000000") == std::string::npos) {
    GTEST_SKIP() << "Wine makes no Direct3D device without a 32-bit OpenGL\n" << without.output;
  }
  ASSERT_EQ(without.exitCode, 0) << "the game on its own\n" << without.output << without.errors;
  const ChildResult with = play(true);
  ASSERT_FALSE(with.timedOut) << with.output << with.errors;
  EXPECT_EQ(with.exitCode, without.exitCode) << with.output << with.errors;
  EXPECT_TRUE(with.output == without.output)
      << "what the game read differs:\n" << linesThatDiffer(with.output, without.output);

  // Every picture the game read back, byte for byte.
  std::set<std::string> read;
  for (const char* run : {"with", "without"}) {
    for (const auto& entry : fs::directory_iterator(folder_.path() / run)) {
      const std::string name = entry.path().stem().string();
      if (name.rfind("player_", 0) != 0) read.insert(name);
    }
  }
  for (const std::string& name : read) {
    const std::string got = file("with", name), wanted = file("without", name);
    EXPECT_TRUE(got == wanted) << name << ": the game read " << got.size()
                               << " bytes with texlift, " << wanted.size() << " without";
  }

  // What the player sees.
  for (const Shown& shown : GetParam().shown) {
    const std::string got = file("with", std::string("player_") + shown.file);
    const std::string wanted = expected(shown);
    EXPECT_TRUE(got == wanted) << "the player's " << shown.file << " is not "
                               << madeName(shown.made) << " (" << got.size() << " bytes, "
                               << wanted.size() << " expected)";
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, GamesOwnView, ::testing::ValuesIn(kScenes), CaseName());

}  // namespace
