// The shipped texlift.dll beside a ddraw.dll that reroutes COM creation, as a third-party
// DirectDraw that players install does: the game's own import of CoCreateInstance leads
// into the wrapper, which exports no DllGetClassObject and answers every interface version
// of an object with the same pointer. Ours (tests/fixtures/rerouting) sits in the game's
// folder, and the versions game drives a texture's road through every way it knows.
#include <gtest/gtest.h>
#include <windows.h>
#include <ddraw.h>
#include <objbase.h>

#include <filesystem>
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

std::filesystem::path reroutingDirectDraw() {
  return siblingProgram("texlift_versions_game").parent_path().parent_path() / "rerouting" /
         "ddraw.dll";
}

HMODULE ownerOf(const void* address) {
  HMODULE owner = nullptr;
  GetModuleHandleExA(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      static_cast<const char*>(address), &owner);
  return owner;
}

const void* tableOf(const void* object) { return *static_cast<const void* const*>(object); }

// The wrapper's ways are what make it hard for texlift; unless it has them all, the games
// below prove nothing of texlift.
TEST(ReroutingDirectDraw, HasTheWaysOfTheWrapper) {
  const HMODULE ddraw = LoadLibraryA(reroutingDirectDraw().string().c_str());
  ASSERT_NE(ddraw, nullptr) << reroutingDirectDraw();
  EXPECT_EQ(GetProcAddress(ddraw, "DllGetClassObject"), nullptr);
  EXPECT_NE(GetProcAddress(ddraw, "DirectDrawCreate"), nullptr);
  EXPECT_NE(GetProcAddress(ddraw, "DirectDrawCreateEx"), nullptr);

  // This program's own import of CoCreateInstance now leads into the wrapper for DirectDraw
  // and on to COM for anything else.
  ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
  IUnknown* table = nullptr;
  EXPECT_EQ(CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IGlobalInterfaceTable, reinterpret_cast<void**>(&table)),
            S_OK);
  if (table != nullptr) {
    EXPECT_NE(ownerOf(tableOf(table)), ddraw);
    table->Release();
  }
  IDirectDraw7* draw = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectDraw7, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw7,
                             reinterpret_cast<void**>(&draw)),
            S_OK);
  EXPECT_EQ(ownerOf(tableOf(draw)), ddraw) << "the object is the wrapper's own";
  ASSERT_EQ(draw->Initialize(nullptr), DD_OK);
  for (const IID* version : {&IID_IDirectDraw, &IID_IDirectDraw2, &IID_IDirectDraw4}) {
    void* other = nullptr;
    ASSERT_EQ(draw->QueryInterface(*version, &other), S_OK);
    EXPECT_EQ(other, draw) << "one object, one method table, for every version";
    static_cast<IUnknown*>(other)->Release();
  }

  DDSURFACEDESC2 asked{};
  asked.dwSize = sizeof asked;
  asked.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  asked.dwWidth = asked.dwHeight = 256;
  asked.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  IDirectDrawSurface7* surface = nullptr;
  ASSERT_EQ(draw->CreateSurface(&asked, &surface, nullptr), DD_OK);
  for (const IID* version : {&IID_IDirectDrawSurface, &IID_IDirectDrawSurface2,
                             &IID_IDirectDrawSurface3, &IID_IDirectDrawSurface4}) {
    void* other = nullptr;
    ASSERT_EQ(surface->QueryInterface(*version, &other), S_OK);
    EXPECT_EQ(other, surface) << "a surface of another version is the same pointer";
    static_cast<IUnknown*>(other)->Release();
  }
  surface->Release();
  draw->Release();
  CoUninitialize();
}

struct WayCase {
  const char* name;
  const char* way;
  const char* madeBy;  // the wrapper's routine that made the game's DirectDraw object
};
TEXLIFT_PRINTS_AS_NAME(WayCase)

const WayCase kWays[] = {
    {"DirectDraw1", "draw1", "DirectDrawCreate"},
    {"DirectDraw2", "draw2", "DirectDrawCreate"},
    {"DirectDraw4", "draw4", "DirectDrawCreate"},
    {"DirectDraw7", "draw7", "DirectDrawCreateEx"},
    {"ComCreatedDirectDraw", "com", "CoCreateInstance"},
    {"ComCreatedDirectDraw7", "com7", "CoCreateInstance"},
    {"Surface1UsedAsSurface7", "crossed", "DirectDrawCreate"},
};

// How texlift comes into the game: not at all, loaded by the game after ddraw.dll, or by
// texlift-launch before the game's own code runs.
enum class Start { alone, loadedByTheGame, launched };

class ReroutingDirectDrawGame : public GameFolder, public ::testing::WithParamInterface<WayCase> {
 protected:
  // The game's folder as a player has it: the game with the wrapper beside it, which the
  // game's own LoadLibrary finds first.
  ChildResult play(Start start) {
    const std::filesystem::path game = folder_.path() / "texlift_versions_game.exe";
    std::filesystem::copy_file(siblingProgram("texlift_versions_game"), game);
    std::filesystem::copy_file(reroutingDirectDraw(), folder_.path() / "ddraw.dll");
    std::filesystem::create_directories(folder_.path() / "shown");
    const WorkingDirectory inside(folder_.path());
    const std::filesystem::path bin = siblingProgram("texlift_versions_game").parent_path();
    switch (start) {
      case Start::alone: return runChild(game, {"-", GetParam().way, "shown"});
      case Start::loadedByTheGame:
        return runChild(game, {(bin / "texlift.dll").string(), GetParam().way, "shown"});
      case Start::launched: break;
    }
    return runChild(siblingProgram("texlift-launch"),
                    {game.string(), "-", GetParam().way, "shown"});
  }
  static void expectTheWrappersObject(const ChildResult& run) {
    EXPECT_NE(run.errors.find("rerouting ddraw.dll: the game's CoCreateInstance leads here\n"),
              std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("rerouting ddraw.dll: DirectDraw made by " +
                              std::string(GetParam().madeBy) + "\n"),
              std::string::npos)
        << run.errors;
  }
  // The brick wall replaced, the checkerboard kept, the lettering stretched, the small one
  // left alone.
  void expectReplacedKeptAndStretched(Start start) {
    const Pixels replacement = writeThePack();
    const ChildResult run = play(start);
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    expectTheWrappersObject(run);
    GameFolder::expectReplacedKeptAndStretched(run, replacement);
  }
};

TEST_P(ReroutingDirectDrawGame, TexturesAreReplacedKeptAndStretched) {
  expectReplacedKeptAndStretched(Start::loadedByTheGame);
}

TEST_P(ReroutingDirectDrawGame, LaunchedTexturesAreReplacedKeptAndStretched) {
  expectReplacedKeptAndStretched(Start::launched);
}

TEST_P(ReroutingDirectDrawGame, WithoutTheModuleNothingChanges) {
  const ChildResult run = play(Start::alone);
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  expectTheWrappersObject(run);
  EXPECT_TRUE(has(run, "picture 0 made 256x256")) << run.output;
  Pixels drawn(256 * 512);
  drawPicture(2, drawn.data(), 512);
  EXPECT_TRUE(shown(2) == drawn);
}

INSTANTIATE_TEST_SUITE_P(Ways, ReroutingDirectDrawGame, ::testing::ValuesIn(kWays), CaseName());

}  // namespace
