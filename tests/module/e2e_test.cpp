// The module from end to end in a Windows process: a small game loads our ddraw.dll and then
// texlift.dll, and drives its textures through DirectDraw while the module works on them.
#include <gtest/gtest.h>
#include <windows.h>
#include <ddraw.h>
#include <psapi.h>

#include <cstring>
#include <iomanip>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "child_process.h"
#include "directdraw/fixed_offsets.h"
#include "game_folder.h"
#include "pictures.h"
#include "platform/com_slots.h"
#include "platform/texlift_names.h"
#include "scratch.h"

namespace {

using namespace testing_support;
using Pixels = std::vector<unsigned char>;

constexpr std::uint32_t kOffsets[3] = {TEXLIFT_CREATE_SURFACE_OFFSET, TEXLIFT_LOCK_OFFSET,
                                       TEXLIFT_UNLOCK_OFFSET};  // create, lock, unlock
constexpr unsigned char kHotPatchPrologue[5] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC};

std::filesystem::path fixtureDirectDraw() {
  return siblingProgram("texlift_game").parent_path().parent_path() / "fixture" / "ddraw.dll";
}
std::filesystem::path decoyDirectDraw() {
  return siblingProgram("texlift_game").parent_path().parent_path() / "decoy" / "ddraw.dll";
}
std::filesystem::path module(const char* name = "texlift.dll") {
  return siblingProgram("texlift_game").parent_path() / name;
}

TEST(FixtureDirectDraw, RoutinesAtTheModulesOffsetsBehindItsMethodTables) {
  const HMODULE ddraw = LoadLibraryA(fixtureDirectDraw().string().c_str());
  ASSERT_NE(ddraw, nullptr) << fixtureDirectDraw();
  const auto* base = reinterpret_cast<const unsigned char*>(ddraw);
  for (const std::uint32_t offset : kOffsets) {
    EXPECT_EQ(std::memcmp(base + offset, kHotPatchPrologue, 5), 0)
        << "hot-patch prologue expected at offset 0x" << std::hex << offset;
  }
  using Create = HRESULT(WINAPI*)(GUID*, IDirectDraw**, IUnknown*);
  const auto create =
      reinterpret_cast<Create>(reinterpret_cast<void*>(GetProcAddress(ddraw, "DirectDrawCreate")));
  ASSERT_NE(create, nullptr);
  IDirectDraw* directDraw = nullptr;
  ASSERT_EQ(create(nullptr, &directDraw, nullptr), S_OK);
  DDSURFACEDESC request{};
  request.dwSize = sizeof request;
  request.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  request.dwWidth = request.dwHeight = 256;
  request.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  IDirectDrawSurface* surface = nullptr;
  ASSERT_EQ(directDraw->CreateSurface(&request, &surface, nullptr), S_OK);
  const auto* const* drawMethods = *reinterpret_cast<void* const* const*>(directDraw);
  const auto* const* surfaceMethods = *reinterpret_cast<void* const* const*>(surface);
  EXPECT_EQ(drawMethods[platform::kCreateSurfaceSlot], base + kOffsets[0]) << "IDirectDraw::CreateSurface";
  EXPECT_EQ(surfaceMethods[platform::kLockSlot], base + kOffsets[1]) << "IDirectDrawSurface::Lock";
  EXPECT_EQ(surfaceMethods[platform::kUnlockSlot], base + kOffsets[2]) << "IDirectDrawSurface::Unlock";

  // GetDC gives a real device context over the surface's own pixels.
  DDSURFACEDESC locked{};
  locked.dwSize = sizeof locked;
  ASSERT_EQ(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), S_OK);
  static_cast<std::uint16_t*>(locked.lpSurface)[0] = 0x7C00;
  ASSERT_EQ(surface->Unlock(nullptr), S_OK);
  HDC dc = nullptr;
  ASSERT_EQ(surface->GetDC(&dc), S_OK);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0)) << "the DC must draw the surface's pixels";
  EXPECT_EQ(surface->ReleaseDC(dc), S_OK);
  surface->Release();
  directDraw->Release();
}

// A game folder: the catalogue and bitmaps given, and a folder for what the game shows.
class Game : public GameFolder {
 protected:
  ChildResult play(bool withModule = true, const WhileBoxShown& whileBoxShown = {},
                   const char* moduleName = "texlift.dll",
                   const std::filesystem::path& ddraw = fixtureDirectDraw(),
                   const char* gameOption = nullptr) {
    const WorkingDirectory inside(folder_.path());
    std::filesystem::create_directories(folder_.path() / "shown");
    std::vector<std::string> arguments = {
        ddraw.string(), withModule ? module(moduleName).string() : "-", "shown"};
    if (gameOption != nullptr) arguments.push_back(gameOption);
    return runChild(siblingProgram("texlift_game"), arguments, whileBoxShown);
  }
  // The pack of the road tests: the brick wall replaced, the checkerboard kept, the
  // lettering stretched.
  Pixels writePack() {
    const Pixels replacement = replacementPixels(42);
    folder_.write("textures/config.cfg", "; the game's textures\n" +
                                             keyOf(surfaceWithPicture(0)) + " = brick.bmp\n" +
                                             keyOf(surfaceWithPicture(1)) + " = missing.bmp\n");
    folder_.write("textures/brick.bmp", textureFileBytes(replacement));
    return replacement;
  }
  void expectReplacedKeptAndStretched(const Pixels& replacement) {
    EXPECT_TRUE(shown(0) == replacement) << "the catalogued bitmap replaces the brick wall";
    EXPECT_TRUE(shown(1) == surfaceWithPicture(1)) << "a missing bitmap leaves the pixels alone";
    EXPECT_TRUE(shown(2) == stretchedCorner(surfaceWithPicture(2)))
        << "an uncatalogued texture is stretched over the whole surface";
  }
  // "0x1ae98", as the game and the log write an offset.
  static std::string hex(std::uint32_t offset) {
    std::ostringstream text;
    text << "0x" << std::hex << offset;
    return text.str();
  }
  // "code at 0x1ae98: 8b ff ..." as the game printed it.
  static std::string codeAt(const ChildResult& run, std::uint32_t offset) {
    const std::string label = "code at " + hex(offset) + ":";
    const std::size_t at = run.output.find(label);
    if (at == std::string::npos) return {};
    return run.output.substr(at + label.size(), run.output.find('\n', at) - at - label.size());
  }
  // texlift.log as the module left it; lines end in CR LF, as Notepad wants them.
  std::string texliftLog() const { return readBytes(folder_.path() / "texlift.log"); }
  static bool logHas(const std::string& log, const std::string& line) {
    return log.find(line + "\r\n") != std::string::npos;
  }
  static bool logStartsSession(const std::string& log) {
    return log.rfind(TEXLIFT_SESSION_START TEXLIFT_VERSION TEXLIFT_SESSION_OF, 0) == 0 &&
           texlift_names::isSessionLine(log.substr(0, log.find('\r')).c_str());
  }
  ChildResult texlift(const std::vector<std::string>& arguments) {
    const WorkingDirectory inside(folder_.path());
    return runChild(siblingProgram("texlift"), arguments);
  }
};

TEST_F(Game, TexturesAreReplacedKeptAndStretched) {
  const Pixels replacement = writePack();
  const ChildResult run = play();
  ASSERT_TRUE(run.started);
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_TRUE(run.boxes.empty());
  for (int picture = 0; picture < kPictureCount; ++picture) {
    const std::string name = "picture " + std::to_string(picture);
    EXPECT_TRUE(has(run, name + " created 256x256 result 0x00000000")) << run.output;
    EXPECT_TRUE(has(run, name + " holds 1024x1024")) << run.output;
    EXPECT_TRUE(has(run, name + " locked 256x256 flags 0x21 result 0x00000000"))
        << "the game locks its own view, as it asked\n" << run.output;
    EXPECT_TRUE(has(run, name + " unlocked result 0x00000000")) << run.output;
  }
  expectReplacedKeptAndStretched(replacement);
  for (const std::uint32_t offset : kOffsets) {
    EXPECT_EQ(codeAt(run, offset).substr(0, 3), " e9")
        << "on the build they belong to, the offsets are what is patched: " << run.output;
  }
  const std::string log = texliftLog();
  EXPECT_TRUE(logStartsSession(log)) << log;
  for (const char* line :
       {"texlift.dll: the player's build", "catalogue textures\\config.cfg read, entries: 2"}) {
    EXPECT_TRUE(logHas(log, line)) << line << "\n" << log;
  }
  const char* const methods[3] = {"CreateSurface", "Lock", "Unlock"};
  for (int i = 0; i < 3; ++i) {
    const std::string line =
        std::string(methods[i]) + " at ddraw.dll+" + hex(kOffsets[i]) + ": intercepted";
    EXPECT_TRUE(logHas(log, line)) << line << "\n" << log;
  }
  EXPECT_NE(log.find(": the build of the fixed offsets, confirmed by its own method tables\r\n"),
            std::string::npos)
      << log;
}

// A ddraw.dll whose fixed offsets fall inside other routines that the game calls: the module
// never writes there, and still finds CreateSurface, Lock and Unlock through the method
// tables of the objects the game makes.
TEST_F(Game, OnAnotherBuildTheOffsetsStayUntouchedAndTexturesStillWork) {
  const HMODULE decoy = LoadLibraryA(decoyDirectDraw().string().c_str());
  ASSERT_NE(decoy, nullptr) << decoyDirectDraw();
  const Pixels replacement = writePack();
  const ChildResult run = play(true, {}, "texlift.dll", decoyDirectDraw());
  ASSERT_EQ(run.exitCode, 0) << "the routines at the offsets must still work: " << run.output
                             << run.errors;
  for (int picture = 0; picture < kPictureCount; ++picture) {
    const std::string name = "picture " + std::to_string(picture);
    EXPECT_TRUE(has(run, name + " created 256x256 result 0x00000000")) << run.output;
    EXPECT_TRUE(has(run, name + " holds 1024x1024")) << run.output;
    EXPECT_TRUE(has(run, name + " locked 256x256 flags 0x21 result 0x00000000"))
        << "the routine at the lock's offset gives the lock's flags\n" << run.output;
  }
  expectReplacedKeptAndStretched(replacement);
  for (const std::uint32_t offset : kOffsets) {
    std::ostringstream file;
    for (int i = 0; i < 16; ++i) {
      file << " " << std::hex << std::setw(2) << std::setfill('0')
           << static_cast<int>(reinterpret_cast<const unsigned char*>(decoy)[offset + i]);
    }
    EXPECT_EQ(codeAt(run, offset), file.str()) << "offset 0x" << std::hex << offset;
  }
  FreeLibrary(decoy);
  const std::string log = texliftLog();
  for (const char* part :
       {": not the build of the fixed offsets; its methods are learned from the objects the "
        "game makes\r\n",
        "the game made DirectDraw through DirectDrawCreate\r\n",
        "DirectDrawCreateEx: not exported by this ddraw.dll\r\n",
        "learning from a DirectDraw object with method table ",
        "learning from a surface with method table "}) {
    EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;
  }
  EXPECT_EQ(log.find("at ddraw.dll+0x"), std::string::npos) << log;
  for (const char* method : {"CreateSurface", "Lock", "Unlock"}) {
    const std::size_t at = log.find(std::string(method) + " routine ");
    ASSERT_NE(at, std::string::npos) << method << "\n" << log;
    EXPECT_EQ(log.substr(log.find(':', at), 15), ": intercepted\r\n") << log;
  }
}

// DirectDraw jumps into the module from the moment it is installed: a FreeLibrary must
// never unload it under DirectDraw's feet.
TEST_F(Game, AGameThatFreesTheModuleKeepsItLoadedAndWorking) {
  const Pixels replacement = writePack();
  for (const auto& ddraw : {fixtureDirectDraw(), decoyDirectDraw()}) {
    const ChildResult run = play(true, {}, "texlift.dll", ddraw, "free");
    ASSERT_EQ(run.exitCode, 0) << ddraw << "\n" << run.output << run.errors;
    EXPECT_TRUE(has(run, "module freed, still loaded")) << run.output;
    expectReplacedKeptAndStretched(replacement);
  }
}

// The catalogue's index is built on a thread of the module's own while the game starts. A
// game that quits at once ends cleanly wherever that thread is, and one that plays at once
// gets every texture right.
TEST_F(Game, ALargeCatalogueServesAGameThatQuitsOrPlaysAtOnce) {
  std::string catalogue = "; a large pack\r\n";
  for (int i = 0; i < 1000000; ++i) catalogue += "k" + std::to_string(i) + " = other.bmp\r\n";
  const Pixels replacement = replacementPixels(42);
  catalogue += keyOf(surfaceWithPicture(0)) + " = brick.bmp\r\n" + keyOf(surfaceWithPicture(1)) +
               " = missing.bmp\r\n";
  folder_.write("textures/config.cfg", catalogue);
  folder_.write("textures/brick.bmp", textureFileBytes(replacement));
  for (int run = 0; run < 3; ++run) {
    const ChildResult quit = play(true, {}, "texlift.dll", fixtureDirectDraw(), "quit");
    ASSERT_EQ(quit.exitCode, 0) << "run " << run << "\n" << quit.output << quit.errors;
    EXPECT_TRUE(has(quit, "module loaded")) << quit.output;
  }
  const ChildResult played = play();
  ASSERT_EQ(played.exitCode, 0) << played.output << played.errors;
  expectReplacedKeptAndStretched(replacement);
  EXPECT_TRUE(logHas(texliftLog(), "catalogue textures\\config.cfg read, entries: 1000002"))
      << texliftLog().substr(0, 2000);
}

TEST_F(Game, WithoutTheModuleTheGamesTexturesAreUntouched) {
  const ChildResult run = play(false);
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  for (int picture = 0; picture < kPictureCount; ++picture) {
    const std::string name = "picture " + std::to_string(picture);
    EXPECT_TRUE(has(run, name + " created 256x256 result 0x00000000")) << run.output;
    EXPECT_TRUE(has(run, name + " locked 256x256 flags 0x21 result 0x00000000")) << run.output;
    Pixels drawn(256 * 512);
    drawPicture(picture, drawn.data(), 512);
    EXPECT_TRUE(shown(picture) == drawn) << name;
  }
}

// The module's fatal stop as a player meets it: one "Error" box with the text and a single
// OK button, then exit status 1.
void expectFatalStop(const ChildResult& run, const std::string& text) {
  ASSERT_EQ(run.boxes.size(), 1u) << run.output;
  EXPECT_EQ(run.boxes[0].caption, "Error");
  EXPECT_EQ(run.boxes[0].text, text);
  EXPECT_EQ(run.boxes[0].buttons, std::vector<std::string>{"OK"});
  EXPECT_EQ(run.exitCode, 1);
}

// The code of the fixture's three routines as the child holds it.
std::vector<Pixels> routinesIn(HANDLE process) {
  HMODULE modules[256];
  DWORD needed = 0;
  std::vector<Pixels> routines;
  if (!EnumProcessModules(process, modules, sizeof modules, &needed)) return routines;
  for (DWORD i = 0; i < needed / sizeof(HMODULE) && i < 256; ++i) {
    char name[MAX_PATH] = {};
    GetModuleBaseNameA(process, modules[i], name, sizeof name);
    if (lstrcmpiA(name, "ddraw.dll") != 0) continue;
    for (const std::uint32_t offset : kOffsets) {
      Pixels code(5);
      SIZE_T read = 0;
      ReadProcessMemory(process, reinterpret_cast<unsigned char*>(modules[i]) + offset,
                        code.data(), code.size(), &read);
      code.resize(read);
      routines.push_back(code);
    }
  }
  return routines;
}

TEST_F(Game, MissingCatalogueStopsTheGameBeforeAnythingIsPatched) {
  std::vector<Pixels> routinesDuringBox;
  const ChildResult run = play(true, [&](void* process) {
    routinesDuringBox = routinesIn(static_cast<HANDLE>(process));
  });
  expectFatalStop(run, "Failed to load texture config");
  EXPECT_FALSE(has(run, "module loaded")) << run.output;
  ASSERT_EQ(routinesDuringBox.size(), 3u) << "ddraw.dll not found in the child";
  const Pixels prologue(kHotPatchPrologue, kHotPatchPrologue + 5);
  for (int row = 0; row < 3; ++row) {
    EXPECT_TRUE(routinesDuringBox[row] == prologue)
        << "routine at 0x" << std::hex << kOffsets[row] << " was changed before the stop";
  }
}

struct CatalogueFault {
  const char* name;
  std::vector<std::string> files;  // files and folders ending in '/' made in the game's folder
  std::string logged;
};
TEXLIFT_PRINTS_AS_NAME(CatalogueFault)

const CatalogueFault kCatalogueFaults[] = {
    {"no_textures_folder", {},
     "textures\\config.cfg is missing: there is no textures folder here"},
    {"empty_textures_folder", {"textures/"}, "textures\\config.cfg is missing"},
    {"pack_one_folder_too_deep", {"textures/MyPack/config.cfg", "textures/MyPack/wall.bmp"},
     "textures\\config.cfg is missing, but textures\\MyPack\\config.cfg is there, one folder "
     "too deep: move that folder's files into textures\\ itself"},
    {"catalogue_a_folder", {"textures/config.cfg/"}, "textures\\config.cfg is a folder, not a file"},
};

class CatalogueStop : public Game, public ::testing::WithParamInterface<CatalogueFault> {};

// The player's box says only that the catalogue did not load; the log, written before the
// box, says why.
TEST_P(CatalogueStop, TheLogSaysWhyBeforeTheBox) {
  for (const std::string& file : GetParam().files) {
    if (file.back() == '/') std::filesystem::create_directories(folder_.path() / file);
    else folder_.write(file, "; a catalogue\n");
  }
  std::string logDuringBox;
  const ChildResult run = play(true, [&](void*) { logDuringBox = texliftLog(); });
  expectFatalStop(run, "Failed to load texture config");
  EXPECT_TRUE(logStartsSession(logDuringBox)) << logDuringBox;
  EXPECT_TRUE(logHas(logDuringBox, "stop \"Failed to load texture config\": " + GetParam().logged))
      << logDuringBox;
}
INSTANTIATE_TEST_SUITE_P(Game, CatalogueStop, ::testing::ValuesIn(kCatalogueFaults), CaseName());

struct BitmapFault {
  const char* name;
  std::size_t at;  // the header field changed, or the length the file is cut to
  std::vector<unsigned char> bytes;
  std::string logged;  // what the file is, in the log's words
  std::string whole = {};  // when not empty: the whole file, in place of a texture file changed
};
TEXLIFT_PRINTS_AS_NAME(BitmapFault)

const std::string kTextureNeeded =
    "; the game needs a 1024x1024 bitmap at 16 bits in bit fields, as texlift convert writes it";
const std::string kConvertIt = kTextureNeeded + "; texlift convert makes one of it";

const BitmapFault kBitmapFaults[] = {
    {"too_narrow", 18, {0x00, 0x02}, "a bitmap of 512x1024 at 16 bits in bit fields" + kConvertIt},
    {"top_row_first", 22, {0x00, 0xFC, 0xFF, 0xFF},
     "a bitmap of 1024x-1024 at 16 bits in bit fields (a negative height: top row first)" +
         kConvertIt},
    {"24_bits", 28, {24}, "a bitmap of 1024x1024 at 24 bits in bit fields" + kConvertIt},
    {"plain_bitmap", 30, {0}, "a bitmap of 1024x1024 at 16 bits without bit fields" + kConvertIt},
    {"short_header", 20, {},
     "only 20 bytes long, less than a bitmap's 54 bytes of headers" + kTextureNeeded +
         "; texlift convert makes one from a picture"},
    {"a_png_under_a_bmp_name", 0, {}, "a PNG picture of 256x256 under a .bmp name" + kConvertIt,
     std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR\0\0\x01\0\0\0\x01\0\x08\x02", 26) +
         std::string(100, '\0')},
};

class BitmapStop : public Game, public ::testing::WithParamInterface<BitmapFault> {};

TEST_P(BitmapStop, TheLogSaysWhatTheFileIsBeforeTheBox) {
  std::string bitmap = GetParam().whole;
  if (bitmap.empty()) {
    bitmap = textureFileBytes(replacementPixels(1));
    if (GetParam().bytes.empty()) bitmap.resize(GetParam().at);
    std::copy(GetParam().bytes.begin(), GetParam().bytes.end(), bitmap.begin() + GetParam().at);
  }
  folder_.write("textures/config.cfg", keyOf(surfaceWithPicture(0)) + " = packs\\wall 1.bmp\n");
  folder_.write("textures/packs/wall 1.bmp", bitmap);
  std::string logDuringBox;
  const ChildResult run = play(true, [&](void*) { logDuringBox = texliftLog(); });
  expectFatalStop(run, "Wrong bitmap format. Must be 1024x1024 16bpp");
  EXPECT_TRUE(logHas(logDuringBox, "stop \"Wrong bitmap format. Must be 1024x1024 16bpp\": "
                                   "textures\\packs\\wall 1.bmp is " + GetParam().logged))
      << logDuringBox;
}
INSTANTIATE_TEST_SUITE_P(Game, BitmapStop, ::testing::ValuesIn(kBitmapFaults), CaseName());

TEST_F(Game, WrongBitmapStopsTheGameAtTheUnlock) {
  std::string bitmap = textureFileBytes(replacementPixels(1));
  bitmap[18] = 0x00;  // biWidth, little-endian: 512
  bitmap[19] = 0x02;
  folder_.write("textures/config.cfg", keyOf(surfaceWithPicture(0)) + " = wide.bmp\n");
  folder_.write("textures/wide.bmp", bitmap);
  const ChildResult run = play();
  expectFatalStop(run, "Wrong bitmap format. Must be 1024x1024 16bpp");
  EXPECT_TRUE(has(run, "picture 0 locked 256x256 flags 0x21 result 0x00000000")) << run.output;
  EXPECT_FALSE(has(run, "picture 0 unlocked result 0x00000000")) << run.output;
}

// logi.log without the line that starts each session, which tells its time and version.
std::string withoutSessions(const std::string& log, int& sessions) {
  std::string rest;
  sessions = 0;
  for (std::size_t at = 0; at < log.size();) {
    const std::size_t end = log.find('\n', at) + 1;
    const std::string line = log.substr(at, end - at);
    if (line.rfind("session ", 0) == 0) {
      ++sessions;
      EXPECT_NE(line.find(", texlift-dump " TEXLIFT_VERSION "\r\n"), std::string::npos) << line;
    } else {
      rest += line;
    }
    at = end;
  }
  return rest;
}

// A pack author's road: dump what the game draws, make a picture of it, make that a texture,
// catalogue it, and see it in the game.
TEST_F(Game, DumpBuildWritesUncataloguedTexturesOnceForThePackAuthor) {
  std::filesystem::create_directories(folder_.path() / "textures");  // no catalogue yet
  const ChildResult dumped = play(true, {}, "texlift-dump.dll");
  ASSERT_EQ(dumped.exitCode, 0) << dumped.output << dumped.errors;
  std::string log;
  for (int picture = 0; picture < kPictureCount; ++picture) {
    const std::string key = keyOf(surfaceWithPicture(picture));
    log += key + " dumped\r\n";
    EXPECT_TRUE(readBytes(folder_.path() / "textures" / "dump" / (key + ".bmp")) ==
                textureFileBytes(surfaceWithPicture(picture)))
        << "the dump holds the surface as the game left it, before the stretch";
    EXPECT_TRUE(shown(picture) == stretchedCorner(surfaceWithPicture(picture)))
        << "the dump build still stretches what it cannot replace";
  }
  int sessions = 0;
  EXPECT_EQ(withoutSessions(readBytes(folder_.path() / "logi.log"), sessions), log);
  EXPECT_EQ(sessions, 1);

  const std::string brick = keyOf(surfaceWithPicture(0));
  const std::string checker = keyOf(surfaceWithPicture(1));
  const std::string dumps = "textures/dump/";
  // The whole surface, so that the texture made of it is the surface the game drew.
  const ChildResult preview =
      texlift({"preview", dumps + brick + ".bmp", "brick.png", "--whole"});
  ASSERT_EQ(preview.exitCode, 0) << preview.errors;
  const ChildResult convert = texlift({"convert", "brick.png", "textures/brick.bmp"});
  ASSERT_EQ(convert.exitCode, 0) << convert.errors;
  folder_.write("textures/config.cfg", brick + " = brick.bmp\n");
  const ChildResult check = texlift({"check"});
  EXPECT_EQ(check.exitCode, 0) << check.output;
  folder_.write(dumps + checker + ".bmp", "kept");

  const ChildResult replaced = play(true, {}, "texlift-dump.dll");
  ASSERT_EQ(replaced.exitCode, 0) << replaced.output << replaced.errors;
  EXPECT_TRUE(shown(0) == surfaceWithPicture(0))
      << "the converted dump replaces the texture: the game's picture, not stretched";
  EXPECT_EQ(readBytes(folder_.path() / dumps / (checker + ".bmp")), "kept")
      << "a dump already written is not written again";
  EXPECT_EQ(withoutSessions(readBytes(folder_.path() / "logi.log"), sessions),
            log + brick + " replaced\r\n" + checker + " stretched\r\n" +
                keyOf(surfaceWithPicture(2)) + " stretched\r\n")
      << "one line for each key and what happened to it";
  EXPECT_EQ(sessions, 2);
}

// A fresh game folder holds no textures folder at all; a file in the dump folder's place
// is told in texlift.log, and the game plays on.
TEST_F(Game, DumpBuildMakesItsFolderOrTellsWhyItCannot) {
  const std::string key = keyOf(surfaceWithPicture(0));
  const ChildResult made = play(true, {}, "texlift-dump.dll");
  ASSERT_EQ(made.exitCode, 0) << made.output << made.errors;
  EXPECT_TRUE(readBytes(folder_.path() / "textures" / "dump" / (key + ".bmp")) ==
              textureFileBytes(surfaceWithPicture(0)));
  EXPECT_TRUE(logHas(texliftLog(), "catalogue textures\\config.cfg: not there, so every "
                                   "texture is uncatalogued"))
      << texliftLog();

  std::filesystem::remove_all(folder_.path() / "textures");
  folder_.write("textures/dump", "a file where the folder goes");
  const ChildResult blocked = play(true, {}, "texlift-dump.dll");
  ASSERT_EQ(blocked.exitCode, 0) << blocked.output << blocked.errors;
  EXPECT_TRUE(logHas(texliftLog(), "cannot make textures\\dump for the dumps: something that "
                                   "is not a folder has that name"))
      << texliftLog();
  EXPECT_TRUE(shown(0) == stretchedCorner(surfaceWithPicture(0)));
}

}  // namespace
