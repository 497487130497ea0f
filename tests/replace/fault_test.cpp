// Faults from DirectDraw, GDI, the files and memory, one row each, through the whole road of
// a texture: lock, the game's drawing, unlock; of a surface the game made at 1024x1024, and of
// one the module made larger. Whatever fails, the game gets DirectDraw's own results, each
// routine runs exactly once, nothing outside the surface is touched (ASan watches on the
// host) and no record outlives its unlock.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "allocation_failure.h"
#include "case_name.h"
#include "ddraw_double.h"
#include "handler_game.h"
#include "replace/texture_state.h"
#include "pictures.h"
#include "platform/files.h"
#include "directdraw/fixed_entries.h"
#include "replace/handlers.h"
#include "replace/texture_file.h"
#include "scratch.h"
#include "seams.h"
#include "test_texture_state.h"

namespace {

using namespace testing_support;
using Pixels = std::vector<unsigned char>;

constexpr HRESULT kUnlockResult = static_cast<HRESULT>(0x887601C2u);  // DDERR_NOTLOCKED
constexpr std::size_t kShrunkBytes = 1000;

enum class Outcome { untouched, kept, stretched, replaced, shrunkReplaced, anyWithinSurface };
enum class File { none, valid, vanishes, shrinks, directory };

struct FaultCase {
  const char* name;
  SurfaceShape shape;
  void (*script)(DoubleSurface&, RECT*&, RECT&);
  File file;
  bool catalogued;      // the picture's key in the catalogue, naming "texture.bmp"
  bool manyMissing;     // 10,000 more entries whose files do not exist
  bool noMemory;        // the lock's record cannot be had
  bool recorded;        // the lock leaves a record until its unlock
  Outcome outcome;
};
TEXLIFT_PRINTS_AS_NAME(FaultCase)

void asIs(DoubleSurface&, RECT*&, RECT&) {}

// The file named by the catalogue, changed after the handler's probe and before its read.
File fileChange = File::none;
std::string changedFile;
void changeBeforeTheRead(const char* path, const char* mode) {
  if (std::strcmp(mode, "rb") != 0 || changedFile.empty()) return;
  std::string local = path;
  for (char& c : local) if (c == '\\') c = '/';
  if (local != "textures/texture.bmp") return;
  if (fileChange == File::vanishes) std::filesystem::remove(changedFile);
  if (fileChange == File::shrinks) std::filesystem::resize_file(changedFile, kShrunkBytes);
}

const FaultCase kFaults[] = {
    {"lock_fails_reading_1024", {}, [](DoubleSurface& s, RECT*&, RECT&) {
       s.lock.result = DDERR_SURFACEBUSY; }, File::valid, true, false, false, false,
     Outcome::untouched},
    {"lock_without_pixels", {}, [](DoubleSurface& s, RECT*&, RECT&) { s.lock.pixels = nullptr; },
     File::valid, true, false, false, false, Outcome::untouched},
    {"lock_of_a_sub_rectangle", {}, [](DoubleSurface&, RECT*& r, RECT& space) {
       space = {256, 256, 512, 512}; r = &space; }, File::valid, true, false, false, false,
     Outcome::untouched},
    {"surface_of_8_bits", {1024, 1024, 8, 0}, asIs, File::valid, false, false, false, false,
     Outcome::untouched},
    {"surface_of_32_bits", {1024, 1024, 32, 0}, asIs, File::none, false, false, false, true,
     Outcome::anyWithinSurface},
    {"get_dc_fails", {}, [](DoubleSurface& s, RECT*&, RECT&) {
       s.deviceContext = DeviceContextScript::none; }, File::none, false, false, false, true,
     Outcome::stretched},
    {"stretch_blt_fails", {}, [](DoubleSurface& s, RECT*&, RECT&) {
       s.deviceContext = DeviceContextScript::refusesBlits; }, File::none, false, false, false,
     true, Outcome::stretched},
    {"file_vanishes_before_the_read", {}, asIs, File::vanishes, true, false, false, true,
     Outcome::kept},
    {"file_shrinks_before_the_read", {}, asIs, File::shrinks, true, false, false, true,
     Outcome::shrunkReplaced},
    {"file_is_a_directory", {}, asIs, File::directory, true, false, false, true, Outcome::kept},
    {"ten_thousand_missing_files", {}, asIs, File::none, true, true, false, true, Outcome::kept},
    {"no_memory_for_the_record", {}, asIs, File::valid, true, false, true, false,
     Outcome::untouched},
};

class Fault : public ::testing::TestWithParam<FaultCase> {
 protected:
  void SetUp() override { record_ = &recordDirectDraw(); }
  void TearDown() override {
    platform::observeOpens(nullptr);
    changedFile.clear();
    dropTextureState();
    inside_.reset();
  }
  DirectDrawRecord* record_ = nullptr;
  ScratchFolder folder_;
  std::optional<WorkingDirectory> inside_;
};

TEST_P(Fault, GameGetsDirectDrawsResultsAndNothingElseIsTouched) {
  const FaultCase& c = GetParam();
  DoubleSurface surface(c.shape);
  RECT* rectangle = nullptr;
  RECT space{};
  c.script(surface, rectangle, space);

  // The game's picture as the surface will hold it at the unlock, and its key.
  const Pixels game = surfaceWithPicture(0);
  const Pixels replacement = replacementPixels(11);
  std::string catalogue;
  if (c.manyMissing) {
    for (int i = 0; i < 10000; ++i) catalogue += std::to_string(i + 1) + "0 = missing" + std::to_string(i) + ".bmp\n";
  }
  if (c.catalogued) catalogue += keyOf(game) + " = texture.bmp\n";
  folder_.write("textures/config.cfg", catalogue);
  if (c.file == File::valid || c.file == File::vanishes || c.file == File::shrinks) {
    changedFile = folder_.write("textures/texture.bmp", textureFileBytes(replacement)).string();
  }
  if (c.file == File::directory) std::filesystem::create_directories(folder_.path() / "textures" / "texture.bmp");
  fileChange = c.file;
  platform::observeOpens(&changeBeforeTheRead);
  inside_.emplace(folder_.path());
  buildTextureState();
  record_->unlockResult = kUnlockResult;

  DDSURFACEDESC description{};
  description.dwSize = sizeof description;
  HRESULT locked;
  {
    std::optional<AllocationFailure> noMemory;
    if (c.noMemory) noMemory.emplace();
    locked = onLock(surface.surface(), rectangle, &description, DDLOCK_WAIT, nullptr);
  }
  EXPECT_EQ(locked, surface.lock.result) << "the game gets the lock's own result";
  EXPECT_EQ(record_->locks.size(), 1u) << "DirectDraw's lock runs exactly once";
  EXPECT_EQ(textureState().lockRegistry.size(), c.recorded ? 1u : 0u);

  // The game draws: its 256x256 picture in the surface's top-left corner, when it can.
  if (SUCCEEDED(locked) && description.lpSurface != nullptr && c.shape.bitsPerPixel == 16) {
    std::memcpy(surface.pixels(), game.data(), game.size());
  }
  const Pixels before = surface.snapshot();
  EXPECT_EQ(onUnlock(surface.surface(), nullptr),
            SUCCEEDED(surface.lock.result) ? kUnlockResult : kNotLocked)
      << "the game gets the unlock's own result";
  EXPECT_EQ(record_->unlocks.size(), 1u) << "DirectDraw's unlock runs exactly once";
  EXPECT_EQ(textureState().lockRegistry.size(), 0u) << "no record outlives its unlock";

  const Pixels after = surface.snapshot();
  switch (c.outcome) {
    case Outcome::untouched:
    case Outcome::kept: EXPECT_TRUE(after == before) << "the surface keeps its pixels"; break;
    case Outcome::stretched: EXPECT_TRUE(after == stretchedCorner(game)); break;
    case Outcome::replaced: EXPECT_TRUE(after == replacement); break;
    case Outcome::shrunkReplaced: {
      Pixels expected = game;
      std::memcpy(expected.data(), replacement.data(), kShrunkBytes - kTexturePixelOffset);
      EXPECT_TRUE(after == expected) << "what the shrunk file still holds, the rest kept";
      break;
    }
    case Outcome::anyWithinSurface: EXPECT_EQ(after.size(), before.size()); break;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, Fault, ::testing::ValuesIn(kFaults), CaseName());

// --- A texture the module made larger: the faults meet the making of the texture ---------------

// The larger surface, its view, and what may fail when the texture is made from the picture.
struct Enlarged {
  DoubleSurface& larger;
  DoubleSurface& view;
};

struct EnlargedFaultCase {
  const char* name;
  Format format;
  void (*script)(Enlarged&);  // once the game has locked its surface
  File file;
  bool catalogued;
  bool noMemory;  // while the game unlocks
  Outcome outcome;
};
TEXLIFT_PRINTS_AS_NAME(EnlargedFaultCase)

void none(Enlarged&) {}

const EnlargedFaultCase kEnlargedFaults[] = {
    {"larger_surface_busy", kFormat565,
     [](Enlarged& s) { s.larger.lock.result = DDERR_SURFACEBUSY; }, File::valid, true, false,
     Outcome::untouched},
    {"larger_surface_lost", kFormat565, [](Enlarged& s) { s.larger.lost = true; }, File::valid,
     true, false, Outcome::untouched},
    {"larger_lock_without_pixels", kFormat565,
     [](Enlarged& s) { s.larger.lock.pixels = nullptr; }, File::valid, true, false,
     Outcome::untouched},
    {"larger_lock_reports_512_wide", kFormat565, [](Enlarged& s) { s.larger.lock.width = 512; },
     File::none, false, false, Outcome::untouched},
    {"larger_lock_reports_short_rows", kFormat565,
     [](Enlarged& s) { s.larger.lock.pitch = 1024; }, File::none, false, false,
     Outcome::untouched},
    {"view_unreadable", kFormat565, [](Enlarged& s) { s.view.lock.result = DDERR_SURFACEBUSY; },
     File::valid, true, false, Outcome::untouched},
    {"view_lock_reports_128_high", kFormat565, [](Enlarged& s) { s.view.lock.height = 128; },
     File::none, false, false, Outcome::untouched},
    {"file_vanishes_before_the_read", kFormat565, none, File::vanishes, true, false,
     Outcome::kept},
    {"file_shrinks_before_the_read", kFormat565, none, File::shrinks, true, false,
     Outcome::shrunkReplaced},
    {"file_is_a_directory", kFormat565, none, File::directory, true, false, Outcome::kept},
    {"ten_thousand_missing_files", kFormat565, none, File::none, true, false, Outcome::kept},
    {"file_vanishes_32_bits", kFormatX8R8G8B8, none, File::vanishes, true, false, Outcome::kept},
    {"file_shrinks_32_bits", kFormatX8R8G8B8, none, File::shrinks, true, false,
     Outcome::shrunkReplaced},
    {"no_memory_to_convert_the_file", kFormatX8R8G8B8, none, File::valid, true, true,
     Outcome::kept},
};

class EnlargedFault : public HandlerGame,
                      public ::testing::WithParamInterface<EnlargedFaultCase> {
 protected:
  void TearDown() override {
    changedFile.clear();
    HandlerGame::TearDown();
  }
};

TEST_P(EnlargedFault, GameGetsDirectDrawsResultsAndTheTextureIsWhole) {
  const EnlargedFaultCase& c = GetParam();
  const GamePicture picture = gamePicture(256, c.format, 0);
  const Pixels replacement = replacementPixels(11);
  std::string catalogue;
  if (c.file == File::none && c.catalogued) {
    for (int i = 0; i < 10000; ++i) catalogue += std::to_string(i + 1) + "0 = missing" + std::to_string(i) + ".bmp\n";
  }
  if (c.catalogued) catalogue += pictureKeyText(picture) + " = texture.bmp\n";
  if (c.file == File::valid || c.file == File::vanishes || c.file == File::shrinks) {
    changedFile = folder_.write("textures/texture.bmp", textureFileBytes(replacement)).string();
  }
  if (c.file == File::directory) {
    std::filesystem::create_directories(folder_.path() / "textures" / "texture.bmp");
  }
  startModule(catalogue);
  record_->keepCalls = false;  // recording takes memory
  fileChange = c.file;
  platform::observeOpens(&changeBeforeTheRead);
  IDirectDrawSurface* surface = createTexture(c.format);
  ASSERT_NE(surface, nullptr);
  Enlarged surfaces{real(surface), *viewOf(surface)};
  const Pixels before = packedRows(surfaces.larger);
  const LockScript largerLock = surfaces.larger.lock;
  const LockScript viewLock = surfaces.view.lock;

  DDSURFACEDESC locked{};
  locked.dwSize = sizeof locked;
  ASSERT_EQ(platform::surfaceLock(surface, &locked, DDLOCK_WAIT), DD_OK);
  const auto row = static_cast<std::size_t>(256 * picture.bytes);
  for (int y = 0; y < 256; ++y) {
    std::memcpy(static_cast<unsigned char*>(locked.lpSurface) + y * locked.lPitch,
                &picture.pixels[y * row], row);
  }
  c.script(surfaces);
  HRESULT unlocked;
  {
    std::optional<AllocationFailure> noMemory;
    if (c.noMemory) noMemory.emplace();
    unlocked = platform::surfaceUnlock(surface);
  }
  EXPECT_EQ(unlocked, DD_OK) << "the game gets its view's unlock";
  EXPECT_FALSE(surfaces.larger.isLocked()) << "every lock of the module's is given back";
  EXPECT_FALSE(surfaces.view.isLocked());

  surfaces.larger.lost = false;
  surfaces.larger.lock = largerLock;
  surfaces.view.lock = viewLock;
  const Pixels after = packedRows(surfaces.larger);
  switch (c.outcome) {
    case Outcome::untouched: EXPECT_TRUE(after == before); break;
    case Outcome::kept: EXPECT_TRUE(after == freshTexture(picture)); break;
    case Outcome::replaced: EXPECT_TRUE(after == replacedTexture(replacement, c.format)); break;
    case Outcome::shrunkReplaced: {
      // What the shrunk file still holds; the rest is as the texture held it before.
      Pixels held = replacement;
      std::memset(held.data() + (kShrunkBytes - kTexturePixelOffset), 0,
                  held.size() - (kShrunkBytes - kTexturePixelOffset));
      Pixels expected = replacedTexture(held, c.format);
      if (c.format.bits == 16) {
        std::memcpy(expected.data() + (kShrunkBytes - kTexturePixelOffset),
                    before.data() + (kShrunkBytes - kTexturePixelOffset),
                    expected.size() - (kShrunkBytes - kTexturePixelOffset));
      }
      EXPECT_TRUE(after == expected);
      break;
    }
    case Outcome::stretched:
    case Outcome::anyWithinSurface: break;
  }
  EXPECT_TRUE(readBack(surface, 256, picture.bytes) == picture.pixels)
      << "the game's picture is whole";
}

INSTANTIATE_TEST_SUITE_P(Faults, EnlargedFault, ::testing::ValuesIn(kEnlargedFaults), CaseName());

}  // namespace
