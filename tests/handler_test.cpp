#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "allocation_failure.h"
#include "case_name.h"
#include "ddraw_double.h"
#include "replace/texture_state.h"
#include "pictures.h"
#include "replace/fingerprint.h"
#include "replace/handlers.h"
#include "replace/texture_constants.h"
#include "replace/texture_file.h"
#include "scratch.h"
#include "test_texture_state.h"

#if !defined(_WIN32)
#include "platform/host/host_controls.h"
#endif

namespace {

using namespace testing_support;
using Pixels = std::vector<unsigned char>;

// Both results are failures different from DD_OK, so a handler that answered with a success of its
// own would be noticed.
constexpr HRESULT kCreateResult = static_cast<HRESULT>(0x88760233u);  // DDERR_NODIRECTDRAWHW
constexpr HRESULT kUnlockResult = static_cast<HRESULT>(0x887601C2u);  // DDERR_NOTLOCKED

// Made-up addresses that serve as identities: the tests compare them with what was recorded and
// never look behind them.
IDirectDraw* const kDirectDraw = reinterpret_cast<IDirectDraw*>(0xD1D0);
IUnknown* const kOuter = reinterpret_cast<IUnknown*>(0x0E0E);
HANDLE const kEvent = reinterpret_cast<HANDLE>(0xE7E7);
void* const kUnlockRectangle = reinterpret_cast<void*>(0x5EC7);

// The game's 256x256 picture, drawn into the top-left corner of a surface.
void drawPicture(DoubleSurface& surface, unsigned seed) {
  // Rows are placed by the pitch the lock is scripted to report, so a test that scripts a false
  // pitch must restore it before drawing.
  const LONG pitch = surface.lock.pitch;
  for (int y = 0; y < 256; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(surface.pixels() + y * pitch);
    for (int x = 0; x < 256; ++x) {
      // The seed shifts the pattern so that pictures, and with them keys, differ. For x 2, y 3,
      // seed 7 the sum is 62 + 51 + 707 = 820, XOR 6 gives 818. The mask keeps the top bit clear.
      row[x] = static_cast<std::uint16_t>(((x * 31 + y * 17 + seed * 101) ^ (x * y)) & 0x7FFF);
    }
  }
}

// A game folder with a catalogue, the module's state built from it, and DirectDraw recorded.
class Handlers : public ::testing::Test {
 protected:
  void SetUp() override { record_ = &recordDirectDraw(); }
  // Runs in the reverse order of startModule: first the state, then the working directory. The
  // folder itself goes last, with the fixture.
  void TearDown() override {
    dropTextureState();
    inside_.reset();
  }

  // The order matters: the catalogue must exist and the folder must be the working directory
  // before the state is built from it. Texture files may be written before this call, since the
  // folder exists from the fixture's construction.
  void startModule(const std::string& catalogue) {
    folder_.write("textures/config.cfg", catalogue);
    inside_.emplace(folder_.path());
    buildTextureState();
  }
  void writeTexture(const std::string& name, const Pixels& pixels) {
    folder_.write("textures/" + name, textureFileBytes(pixels));
  }

  // Clears the description and sets dwSize as a caller of DirectDraw must, so nothing from an
  // earlier lock can pass for an answer of this one.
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
  // Takes the bare interface pointer and not the double, so a test can unlock through a different
  // pointer than it locked with.
  HRESULT unlock(IDirectDrawSurface* surface) { return onUnlock(surface, kUnlockRectangle); }

  // Counts locks that were recorded and not yet unlocked.
  std::size_t records() const { return textureState().lockRegistry.size(); }

  DirectDrawRecord* record_ = nullptr;
  ScratchFolder folder_;
  // Declared after folder_ and therefore destroyed before it: the process has left the folder by
  // the time it is removed.
  std::optional<WorkingDirectory> inside_;
};

// --- Creation -------------------------------------------------------------------------------

struct CreationCase {
  const char* name;
  DWORD width, height;
  DWORD widthAsked, heightAsked;  // what DirectDraw is asked for, and the game reads after
  HRESULT result;
};
TEXLIFT_PRINTS_AS_NAME(CreationCase)

class Creation : public Handlers, public ::testing::WithParamInterface<CreationCase> {};

// The handler changes the size inside the game's own description. The recorded width and height
// show what DirectDraw saw during the call, and the description read afterwards shows that the
// change is not taken back.
TEST_P(Creation, AsksForTheTextureSizeOnlyInsteadOf256) {
  const CreationCase& c = GetParam();
  startModule("");
  record_->createResult = c.result;
  DDSURFACEDESC description{};
  description.dwSize = sizeof description;
  description.dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
  description.dwWidth = c.width;
  description.dwHeight = c.height;
  IDirectDrawSurface* created = nullptr;
  EXPECT_EQ(onCreateSurface(kDirectDraw, &description, &created, kOuter), c.result);
  ASSERT_EQ(record_->creates.size(), 1u) << "DirectDraw's creation runs exactly once";
  const CreateSurfaceCall& call = record_->creates[0];
  EXPECT_EQ(call.directDraw, kDirectDraw);
  EXPECT_EQ(call.description, &description) << "the game's own description goes on";
  EXPECT_EQ(call.surface, &created);
  EXPECT_EQ(call.outer, kOuter);
  EXPECT_EQ(call.width, c.widthAsked);
  EXPECT_EQ(call.height, c.heightAsked);
  EXPECT_EQ(description.dwWidth, c.widthAsked);
  EXPECT_EQ(description.dwHeight, c.heightAsked);
}

// Both sides must be 256 for the size to change; one matching side is not enough. The failing case
// shows that this error is handed back after a single attempt, with 1024 left in the description.
const CreationCase kCreations[] = {
    {"side_256", 256, 256, 1024, 1024, DD_OK},
    {"side_256_failing", 256, 256, 1024, 1024, kCreateResult},
    {"256_by_512", 256, 512, 256, 512, DD_OK},
    {"512_by_256", 512, 256, 512, 256, DD_OK},
    {"side_128", 128, 128, 128, 128, DD_OK},
    {"side_1024", 1024, 1024, 1024, 1024, DD_OK},
};
INSTANTIATE_TEST_SUITE_P(Handlers, Creation, ::testing::ValuesIn(kCreations), CaseName());

// There is no size to read or change here, so the null must reach DirectDraw untouched.
TEST_F(Handlers, CreationWithoutDescriptionPassesItOn) {
  startModule("");
  IDirectDrawSurface* created = nullptr;
  EXPECT_EQ(onCreateSurface(kDirectDraw, nullptr, &created, nullptr), DD_OK);
  ASSERT_EQ(record_->creates.size(), 1u);
  EXPECT_EQ(record_->creates[0].description, nullptr);
}

// --- Lock -----------------------------------------------------------------------------------

TEST_F(Handlers, LockIsMadeWithoutWriteOnly) {
  startModule("");
  DoubleSurface surface;
  // Pairs of flags given and flags expected at DirectDraw. Bit 0x20 is taken out and the others
  // stay: 0x821 becomes 0x801, and 0x20 alone becomes 0.
  const std::pair<DWORD, DWORD> flags[] = {{0x21, 0x01}, {0x01, 0x01}, {0x20, 0x00},
                                           {0x821, 0x801}, {0x0, 0x0}};
  for (const auto& [given, passed] : flags) {
    DDSURFACEDESC description;
    RECT rectangle{0, 0, 256, 256};
    // The scripted failure shows that the result comes back unchanged, and since failed locks are
    // not recorded, the rounds leave nothing behind for each other.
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
  // Runs after the surface is built and before it is locked. A script that wants a rectangle fills
  // the RECT owned by the test and points the pointer at it, so it is still valid when the lock is
  // made.
  void (*script)(DoubleSurface&, RECT*&, RECT&);
  bool recorded;
};
TEXLIFT_PRINTS_AS_NAME(LockCase)

void asIs(DoubleSurface&, RECT*&, RECT&) {}

// One property is bent per case, or a few that belong together. A rectangle is accepted if it
// starts at 0, 0, because the pixel pointer then is that of the whole surface; one that starts at
// 256, 0 or at 0, 1 yields a pointer further in.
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
       // With the flag cleared the 16 below is only a leftover value. Believing it would record a
       // surface whose pixels are really 8 bits.
       s.lock.flags &= ~DWORD{DDSD_PIXELFORMAT};
       s.lock.bitsPerPixel = 16;
     },
     false},
    {"pitch_not_described_narrow_surface",
     {1024, 1024, 16, 0},
     [](DoubleSurface& s, RECT*&, RECT&) {
       // Here the leftovers are wrong in the other direction, pitch 4096 and 8 bits. The surface's
       // own description is fit for a record, so the lock must be recorded despite them.
       s.lock.flags &= ~DWORD{DDSD_PITCH};
       s.lock.pitch = 4096;
       s.lock.bitsPerPixel = 8;
       s.lock.flags &= ~DWORD{DDSD_PIXELFORMAT};
     },
     true},
    {"neither_described_1_mib_of_8_bit_pixels",
     {1024, 1024, 8, 0},
     [](DoubleSurface& s, RECT*&, RECT&) {
       // The leftovers multiply to 1024 rows of 2,048 bytes, exactly 2 MiB, while the surface
       // holds half of that. A record would let the unlock run past the end of the pixels.
       s.lock.flags &= ~(DDSD_PITCH | DDSD_PIXELFORMAT);
       s.lock.bitsPerPixel = 16;
       s.lock.pitch = 2048;
     },
     false},
    {"pitch_not_described_short_rows",
     {1024, 1024, 16, 1024},
     [](DoubleSurface& s, RECT*&, RECT&) {
       // The leftover pitch looks right for 1024 pixels of 16 bits; the surface's own 1,024 bytes
       // a row decide against it.
       s.lock.flags &= ~DWORD{DDSD_PITCH};
       s.lock.pitch = 2048;
     },
     false},
    {"neither_lock_nor_surface_describes",
     {},
     [](DoubleSurface& s, RECT*&, RECT&) {
       s.lock.flags &= ~(DDSD_PITCH | DDSD_PIXELFORMAT);
       // With the surface silent too, there is nothing left to confirm pitch or format, and the
       // lock goes unrecorded.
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
  // The script comes after the shape has set up the double, so it can make the lock report
  // something other than what the surface is.
  c.script(surface, rectangle, space);
  DDSURFACEDESC description;
  EXPECT_EQ(lock(surface, description, rectangle), surface.lock.result);
  EXPECT_EQ(records(), c.recorded ? 1u : 0u);
  if (c.recorded) {
    // The unlock later finds its work by this interface pointer and does it on these pixels, so
    // both must be those of the lock just made.
    EXPECT_EQ(textureState().lockRegistry.records()[0].surface, surface.surface());
    EXPECT_EQ(textureState().lockRegistry.records()[0].pixels, surface.pixels());
  }
  // The unlock of a lock left unrecorded goes straight through.
  const Pixels before = surface.snapshot();
  EXPECT_EQ(unlock(surface.surface()), DD_OK);
  EXPECT_EQ(record_->unlocks.size(), 1u);
  EXPECT_EQ(records(), 0u);
  // A recorded lock may well have its pixels changed by the unlock, so the untouched surface is
  // demanded of the others alone.
  if (!c.recorded) {
    EXPECT_EQ(surface.getDCCalls, 0);
    EXPECT_TRUE(surface.snapshot() == before);
  }
}

INSTANTIATE_TEST_SUITE_P(Handlers, Locking, ::testing::ValuesIn(kLocks), CaseName());

TEST_F(Handlers, LockWithoutDescriptionPassesItOnAndRecordsNothing) {
  startModule("");
  DoubleSurface surface;
  EXPECT_EQ(onLock(surface.surface(), nullptr, nullptr, 0x21, kEvent), DD_OK);
  ASSERT_EQ(record_->locks.size(), 1u);
  EXPECT_EQ(record_->locks[0].description, nullptr);
  // The write-only bit is removed even when there is no description to fill.
  EXPECT_EQ(record_->locks[0].flags, 0x01u);
  EXPECT_EQ(records(), 0u);
}

TEST_F(Handlers, LockWithoutMemoryForItsRecordGoesUnrecorded) {
  startModule("");
  DoubleSurface surface;
  DDSURFACEDESC description;
  HRESULT result;
  {
    // Lives for the lock alone. The snapshots and the expectations after it need memory
    // themselves, which is why the result is carried out of the block.
    const AllocationFailure noMemory;
    result = lock(surface, description);
  }
  // Running out of memory costs the texture its replacement, not the game its lock: the call still
  // succeeds with usable pixels.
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

// One path from creation to unlock. The expected field names the picture that must be on the
// surface at the end: the game's own, the file's, or the enlarged corner.
struct RoadCase {
  const char* name;
  Catalogued catalogued;
  DWORD createdSide;
  enum { gamePixels, replacement, stretch } expected;
};
TEXLIFT_PRINTS_AS_NAME(RoadCase)

class Road : public Handlers, public ::testing::WithParamInterface<RoadCase> {};

TEST_P(Road, UnlockLeavesWhatTheGameMustSee) {
  const RoadCase& c = GetParam();
  // The key is the fingerprint of the whole surface as the game leaves it.
  DoubleSurface probe;
  // The same seed is drawn again on the locked surface further down. This is how the key can go
  // into the catalogue before the module starts.
  drawPicture(probe, 7);
  const std::string key = keyOf(probe.snapshot());
  const Pixels replacement = replacementPixels(3);
  // With withMissingFile the key is catalogued all the same, but its file is never written.
  if (c.catalogued == Catalogued::withFile) writeTexture("new.bmp", replacement);
  // The unrelated entry in front makes sure that the lookup goes by key and does not just take the
  // first line.
  startModule(c.catalogued == Catalogued::no ? "; nothing for this texture\n"
                                             : "other = other.bmp\n" + key + " = new.bmp\n");
  // A failing unlock result must come back as it is, although the pixels were already worked on
  // before the call.
  record_->unlockResult = kUnlockResult;

  DDSURFACEDESC request{};
  request.dwSize = sizeof request;
  request.dwWidth = c.createdSide;
  request.dwHeight = c.createdSide;
  IDirectDrawSurface* created = nullptr;
  ASSERT_EQ(onCreateSurface(kDirectDraw, &request, &created, nullptr), DD_OK);
  ASSERT_EQ(request.dwWidth, 1024u);

  // A separate double and not the surface from the creation above, so the outcome rests on what
  // this lock reports and on the key of its pixels.
  DoubleSurface surface;
  DDSURFACEDESC description;
  ASSERT_EQ(lock(surface, description, nullptr, DDLOCK_WAIT | DDLOCK_WRITEONLY), DD_OK);
  drawPicture(surface, 7);
  const Pixels game = surface.snapshot();
  // Guards the setup: were the two drawings to differ, the catalogue would miss and the
  // replacement cases would fail for a misleading reason.
  ASSERT_EQ(keyOf(game), key);

  EXPECT_EQ(unlock(surface.surface()), kUnlockResult) << "the game gets DirectDraw's result";
  ASSERT_EQ(record_->unlocks.size(), 1u) << "DirectDraw's unlock runs exactly once";
  EXPECT_EQ(record_->unlocks[0].surface, surface.surface());
  EXPECT_EQ(record_->unlocks[0].rectangle, kUnlockRectangle);
  EXPECT_EQ(records(), 0u) << "the record is gone before the unlock";
  const Pixels expected = c.expected == RoadCase::replacement ? replacement
                          : c.expected == RoadCase::stretch   ? stretchedCorner(game)
                                                              : game;
  // Compares the pixels as recorded inside DirectDraw's unlock. Work done after that call would
  // pass the later snapshot but fail here.
  EXPECT_TRUE(record_->unlocks[0].pixels == expected)
      << "the surface's pixels when DirectDraw's unlock ran";
  EXPECT_TRUE(surface.snapshot() == expected);
  EXPECT_EQ(surface.getDCCalls, 0) << "packed 16-bit rows are stretched without GDI";
}

// A missing file and a missing entry end differently: a catalogued texture whose file does not
// open keeps the game's pixels, while one without an entry is stretched.
const RoadCase kRoads[] = {
    {"catalogued_file_readable", Catalogued::withFile, 256, RoadCase::replacement},
    {"catalogued_file_missing", Catalogued::withMissingFile, 256, RoadCase::gamePixels},
    {"not_catalogued", Catalogued::no, 256, RoadCase::stretch},
    {"game_made_1024_catalogued", Catalogued::withFile, 1024, RoadCase::replacement},
    {"game_made_1024_not_catalogued", Catalogued::no, 1024, RoadCase::stretch},
};
INSTANTIATE_TEST_SUITE_P(Handlers, Road, ::testing::ValuesIn(kRoads), CaseName());

TEST_F(Handlers, UnlockWithoutRecordTouchesNothing) {
  startModule("0 = zero.bmp\n");  // the key of an empty surface, with no file behind it
  DoubleSurface surface;
  EXPECT_EQ(unlock(surface.surface()), DD_OK);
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
  // No first.bmp is written. Working on the old pixels would thus end without the second picture
  // appearing on the new ones.
  startModule(keyOf(released.snapshot()) + " = first.bmp\n" + keyOf(reborn.snapshot()) +
              " = second.bmp\n");
  const Pixels releasedBefore = released.snapshot();
  lock(released);
  // Only the pixel address changes; the interface pointer stays that of the first lock, just as if
  // it had been handed out again.
  released.lock.pixels = reborn.pixels();
  lock(released);
  ASSERT_EQ(records(), 1u) << "the earlier record of the pointer is stale";
  EXPECT_EQ(textureState().lockRegistry.records()[0].pixels, reborn.pixels());

  unlock(released.surface());
  EXPECT_TRUE(reborn.snapshot() == second) << "the live lock's pixels are worked on";
  EXPECT_TRUE(released.snapshot() == releasedBefore) << "the old pixels are never touched";
  EXPECT_EQ(records(), 0u);
}

// Reading a texture back must not change it: a second stretch would enlarge the corner of
// the stretched picture, a replacement would be overwritten by its own corner.
TEST_F(Handlers, AReadOnlyLockIsNotRecordedAndItsUnlockChangesNothing) {
  startModule("");
  DoubleSurface surface;
  lock(surface);
  drawPicture(surface, 3);
  // This first unlock stretches the picture, so the read-only lock below meets a surface that
  // already carries the module's work.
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
  // The alias is another pointer to the same surface. Records are matched by pointer, so this
  // unlock finds none and must not guess.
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
  // Both locks are open at once, so each unlock has to pick out its own record. The used surface
  // misses the catalogue over a single byte and is stretched instead.
  lock(clean);
  lock(used);
  unlock(clean.surface());
  unlock(used.surface());
  EXPECT_TRUE(clean.snapshot() == replacement);
  EXPECT_TRUE(used.snapshot() == stretchedCorner(usedGame));
}

// A catalogued name that is a device or a folder is a file that does not open: the unlock
// neither hangs (AUX and COM1 block for ever when opened) nor reads a device.
TEST_F(Handlers, ADeviceOrAFolderIsAFileThatDoesNotOpen) {
  // Writing a file below that name is what makes folder.bmp a folder.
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
    // The next round builds a new state for another catalogue, so this one is taken down in the
    // same order as in TearDown.
    dropTextureState();
    inside_.reset();
  }
}

TEST_F(Handlers, FileNameTooLongForThePathIsAFileThatDoesNotOpen) {
  // A surface of zeros has the shortest key, "0", which leaves the catalogue line room for
  // a name longer than the path buffer holds behind "textures\": at most 250 characters.
  const std::string longest(250, 'f');
  writeTexture(longest, replacementPixels(8));
  // The nine characters of the folder prefix and 250 more make 259, and 251 is the first length
  // too many. At 256 the line with its "0 =" is 259 characters long.
  for (std::size_t length : {250, 251, 256}) {
    SCOPED_TRACE(length);
    DoubleSurface game;
    dropTextureState();
    inside_.reset();
    startModule("0 =" + std::string(length, 'f') + "\n");
    // Shows that the catalogue kept the whole name. The refusal of the longer ones therefore comes
    // from the path and not from a shortened line.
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

// Rows that the lock does not report as packed 16-bit ones go to GDI: here a lock that
// reports a wider pitch than the rows really have.
struct StretchCase {
  const char* name;
  // What the lock claims as its pitch. The rows of the double stay kTexturePitch apart in every
  // case.
  LONG reportedPitch;
  DeviceContextScript deviceContext;
  bool byGdi;  // GDI stretched it before the device context went back
};
TEXLIFT_PRINTS_AS_NAME(StretchCase)

class Stretching : public Handlers, public ::testing::WithParamInterface<StretchCase> {};

// Whichever way is taken, the final pixels must be the same; the cases differ in the device
// context calls and in when the stretch was done.
TEST_P(Stretching, AlwaysHappensOnTheMissPath) {
  const StretchCase& c = GetParam();
  startModule("");
  DoubleSurface surface;
  surface.deviceContext = c.deviceContext;
  surface.lock.pitch = c.reportedPitch;
  lock(surface);
  // Put back once the lock has been recorded: drawPicture steps by this field and would otherwise
  // skip every other row.
  surface.lock.pitch = kTexturePitch;
  drawPicture(surface, 12);
  const Pixels game = surface.snapshot();
  EXPECT_EQ(unlock(surface.surface()), DD_OK);
  EXPECT_EQ(record_->unlocks.size(), 1u);
  EXPECT_TRUE(surface.snapshot() == stretchedCorner(game));
  // A believable pitch needs no device context. Otherwise one is asked for and given back exactly
  // once, even when GetDC failed.
  const int deviceContexts = c.reportedPitch == kTexturePitch ? 0 : 1;
  EXPECT_EQ(surface.getDCCalls, deviceContexts);
  EXPECT_EQ(surface.releaseDCCalls, deviceContexts);
  if (deviceContexts != 0) {
    // Tells who did the stretch. If GDI did, the pixels are finished when the context is released;
    // if it could not, they are finished only after that.
    EXPECT_EQ(surface.pixelsAtRelease == stretchedCorner(game), c.byGdi);
  }
  if (c.deviceContext == DeviceContextScript::none) {
    EXPECT_EQ(surface.releasedDC, nullptr) << "ReleaseDC gets the null GetDC left";
  }
}

// The last two cases make GDI fail at different points, without a context and at the blit, and
// both must still end with a stretched surface.
const StretchCase kStretches[] = {
    {"packed_rows_in_software", kTexturePitch, DeviceContextScript::none, false},
    {"gdi_works", 4096, DeviceContextScript::working, true},
    {"no_device_context", 4096, DeviceContextScript::none, false},
    {"gdi_refuses_the_blit", 4096, DeviceContextScript::refusesBlits, false},
};
INSTANTIATE_TEST_SUITE_P(Handlers, Stretching, ::testing::ValuesIn(kStretches), CaseName());

// --- What outlives a lock, and how long --------------------------------------------------

namespace lifetime {

int releasesLeft = 0;  // what the stand-in of DirectDraw's Release answers
// Keeps no count of its own. The test sets the answer beforehand, and 0 stands for the last
// reference having gone.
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
  // Heap memory of its own in place of the double's pixels, so that it can really be freed while
  // the lock is still open.
  auto released = std::make_unique<unsigned char[]>(kTextureBytes);
  surface.lock.pixels = released.get();
  ASSERT_EQ(lock(surface), DD_OK);
  ASSERT_EQ(records(), 1u);
  if (GetParam().releasedFirst) {
    lifetime::releasesLeft = 0;
    EXPECT_EQ(handleRelease(lifetime::releaseAnswering, surface.surface()), 0u);
  }
  // From here on the recorded address is dangling; the unlock below must have lost the record by
  // then.
  released.reset();
  // 128 rows of 256 bytes, 32,768 in all. Treating this as a 2 MiB texture would run far past its
  // end.
  std::vector<unsigned char> small(128 * 256, 0x5A);
  surface.lock.width = surface.lock.height = 128;
  surface.lock.pitch = 256;
  surface.lock.pixels = small.data();
  if (GetParam().lockedAgain) {
    ASSERT_EQ(lock(surface), DD_OK);
  }
  EXPECT_EQ(unlock(surface.surface()), DD_OK);
  // The record is gone by one of two ways: the last release removed it, or the lock of the small
  // surface did, although that lock is not itself recorded.
  EXPECT_EQ(records(), 0u);
  EXPECT_TRUE(small == std::vector<unsigned char>(128 * 256, 0x5A));
}

// Each case contains a release or a new lock, the two events from which the module can learn that
// the old record no longer holds.
const PointerAgainCase kPointersAgain[] = {
    {"released_then_locked", true, true},
    {"released_then_only_unlocked", true, false},
    {"release_unseen_then_locked", false, true},
};
INSTANTIATE_TEST_SUITE_P(Handlers, PointerHandedOutAgain, ::testing::ValuesIn(kPointersAgain),
                         CaseName());

TEST_F(Handlers, WhatIsKnownOfASurfaceGoesWithItsLastReleaseOnly) {
  startModule("");
  for (int texture = 0; texture < 20; ++texture) {
    DoubleSurface surface;
    DDSURFACEDESC description{};
    description.dwSize = sizeof description;
    description.dwWidth = description.dwHeight = 256;
    IDirectDrawSurface* created = surface.surface();
    ASSERT_EQ(onCreateSurface(kDirectDraw, &description, &created, nullptr), DD_OK);
    drawPicture(surface, texture);
    ASSERT_EQ(lock(surface), DD_OK);
    ASSERT_EQ(unlock(surface.surface()), DD_OK);
    lifetime::releasesLeft = 1;
    handleRelease(lifetime::releaseAnswering, surface.surface());
    ASSERT_EQ(textureState().views.size(), 1u) << "another reference still holds it";
    lifetime::releasesLeft = 0;
    handleRelease(lifetime::releaseAnswering, surface.surface());
    ASSERT_EQ(textureState().views.size(), 0u) << "texture " << texture;
  }
}

TEST_F(Handlers, ATextureLockedAgainUnchangedIsLeftAsTheModuleMadeIt) {
  startModule("");
  DoubleSurface surface;
  // Drawn once, before the first lock. The later locks are writable ones that write nothing, so
  // without a memory of its own result the module would enlarge the enlarged corner again.
  drawPicture(surface, 3);
  ASSERT_EQ(lock(surface), DD_OK);
  ASSERT_EQ(unlock(surface.surface()), DD_OK);
  const std::vector<unsigned char> made = surface.snapshot();
  for (int again = 0; again < 3; ++again) {
    ASSERT_EQ(lock(surface), DD_OK);
    ASSERT_EQ(unlock(surface.surface()), DD_OK);
    // The first lock lies before the loop, so round 0 is lock 2.
    EXPECT_TRUE(surface.snapshot() == made) << "lock " << again + 2;
  }
}

// --- Memory ----------------------------------------------------------------------------------

#if !defined(_WIN32)  // the host stand-in says how much address space there is

struct MemoryCase {
  const char* name;
  // Free address space in total, and below it the largest unbroken piece. Either one alone can
  // rule out the larger texture.
  std::uint64_t free;
  std::uint64_t largestFree;
  HRESULT largerResult;  // what DirectDraw answers a 1024x1024 request
  DWORD side;            // what the game's description reads afterwards
  // 1 if a single size was asked for, 2 if DirectDraw turned down the larger one and the game's
  // size was asked for after it.
  std::size_t creations;
};
TEXLIFT_PRINTS_AS_NAME(MemoryCase)

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;

class CreationForMemory : public Handlers, public ::testing::WithParamInterface<MemoryCase> {};

TEST_P(CreationForMemory, TheGamesOwnSizeWhereTheLargerDoesNotFit) {
  const MemoryCase& c = GetParam();
  platform::host::setAddressSpace({c.free, c.largestFree});
  startModule("");
  record_->createResultAt1024 = c.largerResult;
  DDSURFACEDESC description{};
  description.dwSize = sizeof description;
  description.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  // With 16 bits a pixel, 1024 by 1024 comes to 2 MiB and 256 by 256 to 128 KiB.
  description.ddpfPixelFormat.dwRGBBitCount = 16;
  description.dwWidth = description.dwHeight = 256;
  IDirectDrawSurface* created = nullptr;
  // Success is expected in every case: a refusal of the larger size must stay hidden from the
  // game.
  EXPECT_EQ(onCreateSurface(kDirectDraw, &description, &created, nullptr), DD_OK);
  EXPECT_EQ(description.dwWidth, c.side);
  EXPECT_EQ(description.dwHeight, c.side);
  EXPECT_EQ(record_->creates.size(), c.creations);
  // The setting belongs to the process and not to the fixture, so it is put back to a roomy value
  // for the tests that follow.
  platform::host::setAddressSpace({1800 * kMiB, 1024 * kMiB});
}

// In reserve_reached just 1 MiB lies above 1,024 MiB, less than the 2 MiB needed, and the larger
// size is not even tried. The two out-of-memory cases have the room but are refused by DirectDraw.
const MemoryCase kMemory[] = {
    {"room_enough", 1800 * kMiB, 1024 * kMiB, DD_OK, 1024, 1},
    {"reserve_reached", 1024 * kMiB + kMiB, 1024 * kMiB, DD_OK, 256, 1},
    {"largest_block_too_small", 1800 * kMiB, 48 * kMiB, DD_OK, 256, 1},
    {"larger_out_of_memory", 1800 * kMiB, 1024 * kMiB, DDERR_OUTOFMEMORY, 256, 2},
    {"larger_out_of_video_memory", 1800 * kMiB, 1024 * kMiB, DDERR_OUTOFVIDEOMEMORY, 256, 2},
};
INSTANTIATE_TEST_SUITE_P(Handlers, CreationForMemory, ::testing::ValuesIn(kMemory), CaseName());

// Textures made and not locked yet have no pixels yet, but will: they count against the
// reserve from their creation on.
TEST_F(Handlers, TexturesNotLockedYetCountAgainstTheReserve) {
  // This report stays the same for the whole loop, so the shrinking room has to come from the
  // module's own count of what it has created.
  platform::host::setAddressSpace({1024 * kMiB + 9 * kMiB, 1024 * kMiB});
  startModule("");
  int larger = 0;
  for (int texture = 0; texture < 10; ++texture) {
    DDSURFACEDESC description{};
    description.dwSize = sizeof description;
    description.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    description.ddpfPixelFormat.dwRGBBitCount = 16;
    description.dwWidth = description.dwHeight = 256;
    DoubleSurface surface;
    IDirectDrawSurface* created = surface.surface();
    ASSERT_EQ(onCreateSurface(kDirectDraw, &description, &created, nullptr), DD_OK);
    larger += description.dwWidth == 1024;
  }
  // Four larger ones take 8 of the 9 MiB, and a fifth would need 10. The six others at 128 KiB add
  // 768 KiB, which still fits.
  EXPECT_EQ(larger, 4) << "four of 2 MiB fit beside the reserve, with the small ones";
  platform::host::setAddressSpace({1800 * kMiB, 1024 * kMiB});
}

#endif

}  // namespace
