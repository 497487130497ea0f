// Surfaces the module did not make larger: their locks pass through, and a whole lock of a
// 1024x1024 one the game made itself is handled at its unlock as the module always has:
// replaced by its key, or kept; stretched only while all beyond its 256x256 corner is zero,
// as on a fresh surface the game drew its picture into, and left as drawn otherwise.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "allocation_failure.h"
#include "case_name.h"
#include "handler_game.h"
#include "pictures.h"
#include "directdraw/fixed_entries.h"
#include "replace/handlers.h"
#include "replace/texture_constants.h"
#include "png_files.h"
#include "replace/texture_file.h"
#include "replace/texture_state.h"
#include "test_texture_state.h"

namespace {

using namespace testing_support;

constexpr HRESULT kUnlockResult = static_cast<HRESULT>(0x887601ADu);  // DDERR_SURFACEISOBSCURED

HANDLE const kEvent = reinterpret_cast<HANDLE>(0xE7E7);
void* const kUnlockRectangle = reinterpret_cast<void*>(0x5EC7);

// The game's 256x256 picture, drawn into the top-left corner of a surface.
void drawPicture(DoubleSurface& surface, unsigned seed) {
  const LONG pitch = surface.lock.pitch;
  for (int y = 0; y < 256; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(surface.pixels() + y * pitch);
    for (int x = 0; x < 256; ++x) {
      row[x] = static_cast<std::uint16_t>(((x * 31 + y * 17 + seed * 101) ^ (x * y)) & 0x7FFF);
    }
  }
}

// The game's own 1024x1024 surfaces, locked and unlocked through the handlers' entries.
class Handlers : public HandlerGame {
 protected:
  HRESULT lock(DoubleSurface& surface, DDSURFACEDESC& description, RECT* rectangle = nullptr,
               DWORD flags = DDLOCK_WAIT) {
    description = DDSURFACEDESC{};
    description.dwSize = sizeof description;
    return onLock(surface.surface(), rectangle, &description, flags, kEvent);
  }
  HRESULT lock(DoubleSurface& surface) {
    DDSURFACEDESC description;
    return lock(surface, description);
  }
  HRESULT unlock(IDirectDrawSurface* surface) { return onUnlock(surface, kUnlockRectangle); }

  std::size_t records() const { return textureState().lockRegistry.size(); }
};

// --- Lock -----------------------------------------------------------------------------------

TEST_F(Handlers, LockIsMadeWithoutWriteOnly) {
  startModule("");
  DoubleSurface surface;
  const std::pair<DWORD, DWORD> flags[] = {{0x21, 0x01}, {0x01, 0x01}, {0x20, 0x00},
                                           {0x821, 0x801}, {0x0, 0x0}};
  for (const auto& [given, passed] : flags) {
    DDSURFACEDESC description;
    RECT rectangle{0, 0, 256, 256};
    surface.lock.result = DDERR_SURFACEBUSY;
    EXPECT_EQ(lock(surface, description, &rectangle, given), DDERR_SURFACEBUSY);
    const LockCall& call = record_->locks.back();
    EXPECT_EQ(call.flags, passed) << "flags " << given;
    EXPECT_EQ(call.surface, surface.surface());
    EXPECT_EQ(call.rectangle, &rectangle);
    EXPECT_EQ(call.description, &description);
    EXPECT_EQ(call.event, kEvent);
    EXPECT_EQ(description.lpSurface, surface.pixels()) << "the game gets the lock's description";
  }
  EXPECT_EQ(record_->locks.size(), std::size(flags));
}

// Which locks are recorded: only those that really hand out the whole surface of 2 MiB.
struct LockCase {
  const char* name;
  SurfaceShape shape;
  void (*script)(DoubleSurface&, RECT*&, RECT&);
  bool recorded;
};
TEXLIFT_PRINTS_AS_NAME(LockCase)

void asIs(DoubleSurface&, RECT*&, RECT&) {}

const LockCase kLocks[] = {
    {"whole_surface", {}, asIs, true},
    {"reports_1024_by_768", {1024, 768, 16, 0}, asIs, false},
    {"reports_768_by_1024", {768, 1024, 16, 0}, asIs, false},
    {"failed_lock_reading_1024",
     {}, [](DoubleSurface& s, RECT*&, RECT&) { s.lock.result = DDERR_SURFACEBUSY; }, false},
    {"no_pixels", {}, [](DoubleSurface& s, RECT*&, RECT&) { s.lock.pixels = nullptr; }, false},
    {"rectangle_at_top_left",
     {}, [](DoubleSurface&, RECT*& r, RECT& space) { space = {0, 0, 256, 256}; r = &space; },
     true},
    {"rectangle_elsewhere",
     {}, [](DoubleSurface&, RECT*& r, RECT& space) { space = {256, 0, 512, 256}; r = &space; },
     false},
    {"rectangle_lower_down",
     {}, [](DoubleSurface&, RECT*& r, RECT& space) { space = {0, 1, 256, 257}; r = &space; },
     false},
    {"pixels_of_8_bits", {1024, 1024, 8, 0}, asIs, false},
    {"pixels_of_32_bits", {1024, 1024, 32, 0}, asIs, true},
    {"pitch_too_small",
     {}, [](DoubleSurface& s, RECT*&, RECT&) { s.lock.pitch = 1024; }, false},
    {"pitch_and_format_not_described_the_surface_says_them",
     {},
     [](DoubleSurface& s, RECT*&, RECT&) { s.lock.flags &= ~(DDSD_PITCH | DDSD_PIXELFORMAT); },
     true},
    // The lock's stale fields say 16 bits and 2,048 bytes; only the surface knows better.
    {"format_not_described_8_bit_surface",
     {1024, 1024, 8, 2048},
     [](DoubleSurface& s, RECT*&, RECT&) {
       s.lock.flags &= ~DWORD{DDSD_PIXELFORMAT};
       s.lock.bitsPerPixel = 16;
     },
     false},
    {"pitch_not_described_narrow_surface",
     {1024, 1024, 16, 0},
     [](DoubleSurface& s, RECT*&, RECT&) {
       s.lock.flags &= ~DWORD{DDSD_PITCH};
       s.lock.pitch = 4096;
       s.lock.bitsPerPixel = 8;
       s.lock.flags &= ~DWORD{DDSD_PIXELFORMAT};
     },
     true},
    {"neither_described_1_mib_of_8_bit_pixels",
     {1024, 1024, 8, 0},
     [](DoubleSurface& s, RECT*&, RECT&) {
       s.lock.flags &= ~(DDSD_PITCH | DDSD_PIXELFORMAT);
       s.lock.bitsPerPixel = 16;
       s.lock.pitch = 2048;
     },
     false},
    {"pitch_not_described_short_rows",
     {1024, 1024, 16, 1024},
     [](DoubleSurface& s, RECT*&, RECT&) {
       s.lock.flags &= ~DWORD{DDSD_PITCH};
       s.lock.pitch = 2048;
     },
     false},
    {"reports_768_wide_in_rows_of_2048", {768, 1024, 16, 2048}, asIs, false},
    {"format_from_the_lock_pitch_from_the_surface",
     {},
     [](DoubleSurface& s, RECT*&, RECT&) {
       s.lock.flags &= ~DWORD{DDSD_PITCH};
       s.describedFlags &= ~DWORD{DDSD_PIXELFORMAT};
     },
     true},
    {"lock_describes_all_the_surface_cannot",
     {}, [](DoubleSurface& s, RECT*&, RECT&) { s.describesItself = false; }, true},
    {"neither_lock_nor_surface_describes",
     {},
     [](DoubleSurface& s, RECT*&, RECT&) {
       s.lock.flags &= ~(DDSD_PITCH | DDSD_PIXELFORMAT);
       s.describesItself = false;
     },
     false},
    // The lock's stale fields say 16 bits, and the surface's own description, though it
    // answers, does not mark its format as given either.
    {"format_described_by_neither_flag",
     {},
     [](DoubleSurface& s, RECT*&, RECT&) {
       s.lock.flags &= ~DWORD{DDSD_PIXELFORMAT};
       s.describedFlags &= ~DWORD{DDSD_PIXELFORMAT};
     },
     false},
};

class Locking : public Handlers, public ::testing::WithParamInterface<LockCase> {};

TEST_P(Locking, RecordsOnlyWholeTextures) {
  const LockCase& c = GetParam();
  startModule("");
  DoubleSurface surface(c.shape);
  RECT* rectangle = nullptr;
  RECT space{};
  c.script(surface, rectangle, space);
  DDSURFACEDESC description;
  EXPECT_EQ(lock(surface, description, rectangle), surface.lock.result);
  ASSERT_EQ(records(), c.recorded ? 1u : 0u);
  if (c.recorded) {
    EXPECT_EQ(textureState().lockRegistry.records()[0].surface, surface.surface());
    EXPECT_EQ(textureState().lockRegistry.records()[0].pixels, surface.pixels());
  }
  // The unlock of a lock left unrecorded goes straight through.
  const Pixels before = surface.snapshot();
  EXPECT_EQ(unlock(surface.surface()), SUCCEEDED(surface.lock.result) ? DD_OK : kNotLocked);
  EXPECT_EQ(record_->unlocks.size(), 1u);
  EXPECT_EQ(records(), 0u);
  if (!c.recorded) {
    EXPECT_EQ(surface.getDCCalls, 0);
    EXPECT_TRUE(surface.snapshot() == before);
  }
}

INSTANTIATE_TEST_SUITE_P(Handlers, Locking, ::testing::ValuesIn(kLocks), CaseName());

TEST_F(Handlers, LockWithoutDescriptionPassesItOnAndRecordsNothing) {
  startModule("");
  DoubleSurface surface;
  EXPECT_EQ(onLock(surface.surface(), nullptr, nullptr, 0x21, kEvent), DDERR_INVALIDPARAMS)
      << "DirectDraw's answer";
  ASSERT_EQ(record_->locks.size(), 1u);
  EXPECT_EQ(record_->locks[0].description, nullptr);
  EXPECT_EQ(record_->locks[0].flags, 0x01u);
  EXPECT_EQ(records(), 0u);
}

TEST_F(Handlers, LockWithoutMemoryForItsRecordGoesUnrecorded) {
  startModule("");
  DoubleSurface surface;
  DDSURFACEDESC description;
  HRESULT result;
  {
    const AllocationFailure noMemory;
    result = lock(surface, description);
  }
  EXPECT_EQ(result, DD_OK);
  EXPECT_EQ(description.lpSurface, surface.pixels());
  EXPECT_EQ(records(), 0u);
  drawPicture(surface, 1);
  const Pixels game = surface.snapshot();
  EXPECT_EQ(unlock(surface.surface()), DD_OK);
  EXPECT_EQ(record_->unlocks.size(), 1u);
  EXPECT_TRUE(surface.snapshot() == game) << "an unrecorded lock is passed straight through";
}

// --- The road of a texture: what the game sees at the unlock --------------------------------

enum class Catalogued { no, withFile, withMissingFile };

struct RoadCase {
  const char* name;
  Catalogued catalogued;
  bool drawnBeyondTheCorner;  // the game drew at 1024x1024, not only its 256x256 corner
  enum { gamePixels, replacement, stretch } expected;
};
TEXLIFT_PRINTS_AS_NAME(RoadCase)

class Road : public Handlers, public ::testing::WithParamInterface<RoadCase> {};

// A surface the game asked for at 1024x1024 itself.
TEST_P(Road, UnlockLeavesWhatTheGameMustSee) {
  const RoadCase& c = GetParam();
  Pixels game = surfaceWithPicture(1);
  if (c.drawnBeyondTheCorner) game[2048 * 700 + 900] = 0x21;
  const std::string key = keyOf(game);
  const Pixels replacement = replacementPixels(3);
  if (c.catalogued == Catalogued::withFile) writeTexture("new.bmp", replacement);
  startModule(c.catalogued == Catalogued::no ? "; nothing for this texture\n"
                                             : "other = other.bmp\n" + key + " = new.bmp\n");
  record_->unlockResult = kUnlockResult;
  DDSURFACEDESC request = surfaceRequest(1024, kFormat1555);
  IDirectDrawSurface* created = create(request);
  ASSERT_NE(created, nullptr);
  DoubleSurface& surface = real(created);
  ASSERT_EQ(textureState().views.size(), 0u) << "the game's own size";

  DDSURFACEDESC description;
  ASSERT_EQ(lock(surface, description, nullptr, DDLOCK_WAIT | DDLOCK_WRITEONLY), DD_OK);
  ASSERT_EQ(description.lpSurface, surface.pixels());
  std::memcpy(description.lpSurface, game.data(), game.size());
  EXPECT_EQ(unlock(created), kUnlockResult) << "the game gets DirectDraw's result";
  ASSERT_EQ(record_->unlocks.size(), 1u) << "DirectDraw's unlock runs exactly once";
  EXPECT_EQ(record_->unlocks[0].surface, created);
  EXPECT_EQ(record_->unlocks[0].rectangle, kUnlockRectangle);
  EXPECT_EQ(records(), 0u) << "the record is gone before the unlock";
  const Pixels expected = c.expected == RoadCase::replacement ? replacement
                          : c.expected == RoadCase::stretch   ? stretchedCorner(game)
                                                              : game;
  EXPECT_TRUE(record_->unlocks[0].pixels == expected)
      << "the surface's pixels when DirectDraw's unlock ran";
  EXPECT_TRUE(surface.snapshot() == expected);
  EXPECT_EQ(surface.getDCCalls, 0) << "packed 16-bit rows are stretched without GDI";
}

const RoadCase kRoads[] = {
    {"catalogued_file_readable", Catalogued::withFile, false, RoadCase::replacement},
    {"catalogued_file_missing", Catalogued::withMissingFile, false, RoadCase::gamePixels},
    {"not_catalogued_only_its_corner_drawn", Catalogued::no, false, RoadCase::stretch},
    {"not_catalogued_drawn_at_its_size", Catalogued::no, true, RoadCase::gamePixels},
    {"catalogued_drawn_at_its_size", Catalogued::withFile, true, RoadCase::replacement},
};
INSTANTIATE_TEST_SUITE_P(Handlers, Road, ::testing::ValuesIn(kRoads), CaseName());

// A PNG entry on this road too: the picture in the surface's own format, its alpha the bit.
TEST_F(Handlers, APngEntryIsThePictureInTheSurfacesFormat) {
  const Pixels game = surfaceWithPicture(1);
  const Pixels rgba = picturePixels(6);
  folder_.write("textures/new.png", pngFileBytes(rgba, 1024, 1024));
  startModule(keyOf(game) + " = new.png\n");
  DDSURFACEDESC request = surfaceRequest(1024, kFormat1555);
  IDirectDrawSurface* created = create(request);
  ASSERT_NE(created, nullptr);
  DoubleSurface& surface = real(created);
  DDSURFACEDESC description;
  ASSERT_EQ(lock(surface, description), DD_OK);
  std::memcpy(description.lpSurface, game.data(), game.size());
  unlock(created);
  EXPECT_TRUE(surface.snapshot() == inLayout(rgba, kLayout1555));
}

TEST_F(Handlers, UnlockWithoutRecordTouchesNothing) {
  startModule("0 = zero.bmp\n");  // the key of an empty surface, with no file behind it
  DoubleSurface surface;
  EXPECT_EQ(unlock(surface.surface()), kNotLocked) << "DirectDraw's answer";
  ASSERT_EQ(record_->unlocks.size(), 1u);
  EXPECT_EQ(record_->unlocks[0].rectangle, kUnlockRectangle);
  EXPECT_EQ(surface.getDCCalls, 0);
  EXPECT_EQ(surface.releaseDCCalls, 0);
}

// A surface released while locked leaves its record behind; when a new surface gets the
// same interface pointer, its lock must not leave the unlock working on the freed pixels.
TEST_F(Handlers, ANewWholeLockOfTheSamePointerLeavesNoStaleRecord) {
  DoubleSurface released;
  DoubleSurface reborn;  // the new surface behind the same interface pointer
  drawPicture(released, 1);
  drawPicture(reborn, 2);
  const Pixels second = replacementPixels(2);
  writeTexture("second.bmp", second);
  startModule(keyOf(released.snapshot()) + " = first.bmp\n" + keyOf(reborn.snapshot()) +
              " = second.bmp\n");
  const Pixels releasedBefore = released.snapshot();
  lock(released);
  released.unlockPixels();  // released while locked, and the pointer handed out again
  released.lock.pixels = reborn.pixels();
  lock(released);
  ASSERT_EQ(records(), 1u) << "the earlier record of the pointer is stale";
  EXPECT_EQ(textureState().lockRegistry.records()[0].pixels, reborn.pixels());

  unlock(released.surface());
  EXPECT_TRUE(reborn.snapshot() == second) << "the live lock's pixels are worked on";
  EXPECT_TRUE(released.snapshot() == releasedBefore) << "the old pixels are never touched";
  EXPECT_EQ(records(), 0u);
}

// DirectDraw refuses a second lock of a surface locked already: the first lock's record
// stays, and its unlock does the work.
TEST_F(Handlers, ARefusedSecondLockLeavesTheFirstLocksRecord) {
  startModule("");
  DoubleSurface surface;
  ASSERT_EQ(lock(surface), DD_OK);
  drawPicture(surface, 5);
  const Pixels game = surface.snapshot();
  DDSURFACEDESC second;
  EXPECT_EQ(lock(surface, second), DDERR_SURFACEBUSY);
  EXPECT_EQ(records(), 1u);
  EXPECT_EQ(unlock(surface.surface()), DD_OK);
  EXPECT_TRUE(surface.snapshot() == stretchedCorner(game));
}

// Reading a texture back must not change it: a second stretch would enlarge the corner of
// the stretched picture, a replacement would be overwritten by its own corner.
TEST_F(Handlers, AReadOnlyLockIsNotRecordedAndItsUnlockChangesNothing) {
  startModule("");
  DoubleSurface surface;
  lock(surface);
  drawPicture(surface, 3);
  unlock(surface.surface());
  const Pixels shown = surface.snapshot();
  DDSURFACEDESC description;
  EXPECT_EQ(lock(surface, description, nullptr, DDLOCK_WAIT | DDLOCK_READONLY), DD_OK);
  EXPECT_EQ(records(), 0u);
  EXPECT_EQ(unlock(surface.surface()), DD_OK);
  EXPECT_TRUE(surface.snapshot() == shown) << "the texture as the game saw it stays";
  EXPECT_EQ(record_->locks.back().flags, DWORD{DDLOCK_WAIT | DDLOCK_READONLY});
}

TEST_F(Handlers, UnlockThroughAnotherInterfacePassesStraightThrough) {
  startModule("");
  DoubleSurface surface;
  lock(surface);
  drawPicture(surface, 4);
  const Pixels game = surface.snapshot();
  EXPECT_EQ(unlock(surface.alias()), DD_OK);
  ASSERT_EQ(record_->unlocks.size(), 1u);
  EXPECT_EQ(record_->unlocks[0].surface, surface.alias());
  EXPECT_TRUE(surface.snapshot() == game);
  EXPECT_EQ(surface.getDCCalls, 0);
  ASSERT_EQ(records(), 1u) << "the record made at the lock stays";
  EXPECT_EQ(textureState().lockRegistry.records()[0].surface, surface.surface());
}

TEST_F(Handlers, OnePictureGivesTwoKeysWhenTheRestOfTheSurfaceDiffers) {
  DoubleSurface clean;
  DoubleSurface used;
  drawPicture(clean, 9);
  drawPicture(used, 9);
  used.pixels()[kTextureBytes - 1] = 0x55;  // left over from an earlier stretch, say
  const std::string cleanKey = keyOf(clean.snapshot());
  ASSERT_NE(cleanKey, keyOf(used.snapshot()));
  const Pixels replacement = replacementPixels(5);
  writeTexture("clean.bmp", replacement);
  startModule(cleanKey + " = clean.bmp\n");
  const Pixels usedGame = used.snapshot();
  lock(clean);
  lock(used);
  unlock(clean.surface());
  unlock(used.surface());
  EXPECT_TRUE(clean.snapshot() == replacement);
  EXPECT_TRUE(used.snapshot() == usedGame) << "drawn beyond its corner: left as it is";
}

// A catalogued name that is a device or a folder is a file that does not open: the unlock
// neither hangs (AUX and COM1 block for ever when opened) nor reads a device.
TEST_F(Handlers, ADeviceOrAFolderIsAFileThatDoesNotOpen) {
  folder_.write("textures/folder.bmp/inside.bmp", "x");
  for (const char* name : {"nul.bmp", "aux.bmp", "com1.bmp", "CON", "lpt1.bmp", "folder.bmp"}) {
    SCOPED_TRACE(name);
    DoubleSurface surface;
    drawPicture(surface, 6);
    const Pixels game = surface.snapshot();
    startModule(keyOf(game) + " = " + name + "\n");
    lock(surface);
    EXPECT_EQ(unlock(surface.surface()), DD_OK);
    EXPECT_TRUE(surface.snapshot() == game) << "the surface keeps the game's pixels";
    testing_support::dropTextureState();
    inside_.reset();
  }
}

TEST_F(Handlers, FileNameTooLongForThePathIsAFileThatDoesNotOpen) {
  // A surface of zeros has the shortest key, "0", which leaves the catalogue line room for
  // a name longer than the path buffer holds behind "textures\": at most 250 characters.
  const std::string longest(250, 'f');
  writeTexture(longest, replacementPixels(8));
  for (std::size_t length : {250, 251, 256}) {
    SCOPED_TRACE(length);
    DoubleSurface game;
    testing_support::dropTextureState();
    inside_.reset();
    startModule("0 =" + std::string(length, 'f') + "\n");
    ASSERT_EQ(textureState().catalogue.fileFor("0"), std::string(length, 'f'));
    const Pixels drawn = game.snapshot();
    lock(game);
    EXPECT_EQ(unlock(game.surface()), DD_OK);
    if (length == 250) {
      EXPECT_TRUE(game.snapshot() == replacementPixels(8));
    } else {
      EXPECT_TRUE(game.snapshot() == drawn) << "kept: the name does not fit the path";
    }
    EXPECT_EQ(game.getDCCalls, 0);
    EXPECT_EQ(records(), 0u);
  }
}

// --- The stretch ----------------------------------------------------------------------------

// Rows that are not packed 16-bit ones go to GDI, within the surface's own device context;
// where GDI cannot, the pixels are enlarged directly.
struct StretchCase {
  const char* name;
  LONG pitch;
  DeviceContextScript deviceContext;
  bool byGdi;  // GDI stretched it before the device context went back
};
TEXLIFT_PRINTS_AS_NAME(StretchCase)

class Stretching : public Handlers, public ::testing::WithParamInterface<StretchCase> {};

// The rows of 1024 pixels of a surface whose rows are pitch bytes apart.
Pixels rowsOf(const Pixels& surface, LONG pitch) {
  Pixels rows(kTextureBytes);
  for (int y = 0; y < 1024; ++y) {
    std::memcpy(&rows[static_cast<std::size_t>(y) * kTexturePitch], &surface[y * pitch],
                kTexturePitch);
  }
  return rows;
}

TEST_P(Stretching, AlwaysHappensOnTheMissPath) {
  const StretchCase& c = GetParam();
  startModule("");
  DoubleSurface surface({1024, 1024, 16, c.pitch});
  surface.deviceContext = c.deviceContext;
  lock(surface);
  drawPicture(surface, 12);
  const Pixels game = rowsOf(surface.snapshot(), c.pitch);
  EXPECT_EQ(unlock(surface.surface()), DD_OK);
  EXPECT_EQ(record_->unlocks.size(), 1u);
  EXPECT_TRUE(rowsOf(surface.snapshot(), c.pitch) == stretchedCorner(game));
  const int deviceContexts = c.pitch == kTexturePitch ? 0 : 1;
  EXPECT_EQ(surface.getDCCalls, deviceContexts);
  EXPECT_EQ(surface.releaseDCCalls, deviceContexts);
  if (deviceContexts != 0) {
    EXPECT_EQ(rowsOf(surface.pixelsAtRelease, c.pitch) == stretchedCorner(game), c.byGdi);
  }
  if (c.deviceContext == DeviceContextScript::none) {
    EXPECT_EQ(surface.releasedDC, nullptr) << "ReleaseDC gets the null GetDC left";
  }
}

const StretchCase kStretches[] = {
    {"packed_rows_in_software", kTexturePitch, DeviceContextScript::none, false},
    {"gdi_works", 4096, DeviceContextScript::working, true},
    {"no_device_context", 4096, DeviceContextScript::none, false},
    {"gdi_refuses_the_blit", 4096, DeviceContextScript::refusesBlits, false},
};
INSTANTIATE_TEST_SUITE_P(Handlers, Stretching, ::testing::ValuesIn(kStretches), CaseName());

// A surface of 32-bit pixels the game made at 1024x1024: stretched through GDI, or directly
// where GDI cannot, and only while all beyond its corner is zero.
struct WideCase {
  const char* name;
  DeviceContextScript deviceContext;
  bool drawnBeyondTheCorner;
};
TEXLIFT_PRINTS_AS_NAME(WideCase)

class OwnSurfaceOf32Bits : public Handlers, public ::testing::WithParamInterface<WideCase> {};

TEST_P(OwnSurfaceOf32Bits, IsStretchedOnlyWhileBeyondItsCornerIsZero) {
  const WideCase& c = GetParam();
  startModule("");
  DDSURFACEDESC request = surfaceRequest(1024, kFormatX8R8G8B8);
  IDirectDrawSurface* created = create(request);
  ASSERT_NE(created, nullptr);
  DoubleSurface& surface = real(created);
  surface.deviceContext = c.deviceContext;
  const GamePicture picture = gamePicture(256, kFormatX8R8G8B8, 5);
  Pixels game = freshTexture(picture);
  if (c.drawnBeyondTheCorner) game[(10 * 1024 + 800) * 4] = 0x42;
  DDSURFACEDESC locked;
  ASSERT_EQ(lock(surface, locked), DD_OK);
  for (int y = 0; y < 1024; ++y) {
    std::memcpy(static_cast<unsigned char*>(locked.lpSurface) + y * locked.lPitch,
                &game[static_cast<std::size_t>(y) * 4096], 4096);
  }
  EXPECT_EQ(unlock(created), DD_OK);
  EXPECT_TRUE(packedRows(surface) == (c.drawnBeyondTheCorner ? game : stretchedTexture(picture)));
}

const WideCase kWide[] = {
    {"gdi_works", DeviceContextScript::working, false},
    {"no_device_context", DeviceContextScript::none, false},
    {"gdi_refuses_the_blit", DeviceContextScript::refusesBlits, false},
    {"drawn_beyond_the_corner_far_right", DeviceContextScript::working, true},
};
INSTANTIATE_TEST_SUITE_P(Handlers, OwnSurfaceOf32Bits, ::testing::ValuesIn(kWide), CaseName());

// --- What outlives a lock, and how long --------------------------------------------------

namespace lifetime {

int releasesLeft = 0;  // what the stand-in of DirectDraw's Release answers
ULONG TEXLIFT_METHOD releaseAnswering(IDirectDrawSurface*) {
  return static_cast<ULONG>(releasesLeft);
}

}  // namespace lifetime

struct PointerAgainCase {
  const char* name;
  bool releasedFirst;  // the game's last Release of the old surface is seen
  bool lockedAgain;    // the new surface under the pointer is locked before its unlock
};
TEXLIFT_PRINTS_AS_NAME(PointerAgainCase)

class PointerHandedOutAgain : public Handlers,
                              public ::testing::WithParamInterface<PointerAgainCase> {};

// A texture released while locked: its pixels are freed, and its pointer now stands for a
// 128x128 surface. Under AddressSanitizer any read of the old pixels fails the test.
TEST_P(PointerHandedOutAgain, NeverReachesTheReleasedPixels) {
  startModule("");
  DoubleSurface surface;
  auto released = std::make_unique<unsigned char[]>(kTextureBytes);
  surface.lock.pixels = released.get();
  ASSERT_EQ(lock(surface), DD_OK);
  ASSERT_EQ(records(), 1u);
  if (GetParam().releasedFirst) {
    lifetime::releasesLeft = 0;
    EXPECT_EQ(handleRelease(lifetime::releaseAnswering, surface.surface()), 0u);
  }
  released.reset();
  surface.unlockPixels();  // the pointer's new surface is not locked
  std::vector<unsigned char> small(128 * 256, 0x5A);
  surface.lock.width = surface.lock.height = 128;
  surface.lock.pitch = 256;
  surface.lock.pixels = small.data();
  if (GetParam().lockedAgain) {
    ASSERT_EQ(lock(surface), DD_OK);
  }
  EXPECT_EQ(unlock(surface.surface()), GetParam().lockedAgain ? DD_OK : kNotLocked);
  EXPECT_EQ(records(), 0u);
  EXPECT_TRUE(small == std::vector<unsigned char>(128 * 256, 0x5A));
}

const PointerAgainCase kPointersAgain[] = {
    {"released_then_locked", true, true},
    {"released_then_only_unlocked", true, false},
    {"release_unseen_then_locked", false, true},
};
INSTANTIATE_TEST_SUITE_P(Handlers, PointerHandedOutAgain, ::testing::ValuesIn(kPointersAgain),
                         CaseName());

TEST_F(Handlers, ATextureLockedAgainUnchangedIsLeftAsTheModuleMadeIt) {
  startModule("");
  DoubleSurface surface;
  drawPicture(surface, 3);
  ASSERT_EQ(lock(surface), DD_OK);
  ASSERT_EQ(unlock(surface.surface()), DD_OK);
  const std::vector<unsigned char> made = surface.snapshot();
  for (int again = 0; again < 3; ++again) {
    ASSERT_EQ(lock(surface), DD_OK);
    ASSERT_EQ(unlock(surface.surface()), DD_OK);
    EXPECT_TRUE(surface.snapshot() == made) << "lock " << again + 2;
  }
}


}  // namespace
