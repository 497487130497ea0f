// The game's own view of an enlarged surface: every way the game looks at or draws into its
// surface is answered at its own size, and it reads back exactly what it drew.
#include <gtest/gtest.h>

#include <cstring>

#include "case_name.h"
#include "handler_game.h"
#include "platform/gdi.h"
#include "replace/handlers.h"
#include "replace/texture_state.h"

namespace {

using namespace testing_support;

struct FormatCase {
  const char* name;
  Format format;
};
TEXLIFT_PRINTS_AS_NAME(FormatCase)

const FormatCase kFormats[] = {{"565", kFormat565}, {"1555", kFormat1555},
                               {"X8R8G8B8", kFormatX8R8G8B8}, {"A8R8G8B8", kFormatA8R8G8B8}};

class TheGamesView : public HandlerGame, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(TheGamesView, ALockAndTheDescriptionShowTheGamesSizeAndTheViewsRows) {
  const Format& format = GetParam().format;
  startModule("");
  IDirectDrawSurface* surface = createTexture(format);
  ASSERT_NE(surface, nullptr);
  DoubleSurface& view = *viewOf(surface);
  DDSURFACEDESC described{};
  described.dwSize = sizeof described;
  ASSERT_EQ(platform::surfaceGetDesc(surface, &described), DD_OK);
  EXPECT_EQ(described.dwWidth, 256u);
  EXPECT_EQ(described.dwHeight, 256u);
  EXPECT_EQ(described.lPitch, view.pitch());
  EXPECT_EQ(described.ddpfPixelFormat.dwRGBBitCount, format.bits);
  EXPECT_EQ(described.ddpfPixelFormat.dwRBitMask, format.red);
  EXPECT_EQ(described.ddpfPixelFormat.dwRGBAlphaBitMask, format.alpha);

  DDSURFACEDESC locked;
  ASSERT_EQ(lock(surface, locked), DD_OK);
  EXPECT_EQ(locked.dwWidth, 256u);
  EXPECT_EQ(locked.dwHeight, 256u);
  EXPECT_EQ(locked.lPitch, view.pitch());
  EXPECT_EQ(locked.lpSurface, view.pixels()) << "the game's pixels are the view's";
  EXPECT_NE(locked.dwFlags & DDSD_LPSURFACE, 0u);
  EXPECT_EQ(locked.ddpfPixelFormat.dwGBitMask, format.green);
  EXPECT_EQ(unlock(surface), DD_OK);

  RECT rectangle{64, 32, 128, 96};
  ASSERT_EQ(lock(surface, locked, &rectangle), DD_OK);
  EXPECT_EQ(locked.lpSurface, view.pixels() + 32 * view.pitch() + 64 * format.bytes())
      << "a rectangle of the game's is one of the view's";
  EXPECT_EQ(locked.dwWidth, 256u);
  EXPECT_EQ(unlock(surface), DD_OK);
}

TEST_P(TheGamesView, TheGameReadsBackExactlyWhatItDrew) {
  const Format& format = GetParam().format;
  startModule("");
  IDirectDrawSurface* surface = createTexture(format);
  ASSERT_NE(surface, nullptr);
  GamePicture picture = gamePicture(256, format, 4);
  draw(surface, picture);
  EXPECT_TRUE(readBack(surface, 256, format.bytes()) == picture.pixels);

  // A rectangle drawn over it changes that rectangle only.
  RECT rectangle{100, 10, 140, 30};
  DDSURFACEDESC locked;
  ASSERT_EQ(lock(surface, locked, &rectangle), DD_OK);
  const GamePicture patch = gamePicture(40, format, 9);
  for (int y = 0; y < 20; ++y) {
    const auto row = static_cast<std::size_t>(40 * format.bytes());
    std::memcpy(static_cast<unsigned char*>(locked.lpSurface) + y * locked.lPitch,
                &patch.pixels[y * row], row);
    std::memcpy(&picture.pixels[static_cast<std::size_t>(((10 + y) * 256 + 100) * format.bytes())],
                &patch.pixels[y * row], row);
  }
  ASSERT_EQ(unlock(surface), DD_OK);
  EXPECT_TRUE(readBack(surface, 256, format.bytes()) == picture.pixels);
  EXPECT_TRUE(packedRows(real(surface)) == stretchedTexture(picture))
      << "the texture is made anew from the whole picture";
}

INSTANTIATE_TEST_SUITE_P(Handlers, TheGamesView, ::testing::ValuesIn(kFormats), CaseName());

TEST_F(HandlerGame, ASecondLockIsRefusedAndAnUnlockWithoutLockChangesNothing) {
  startModule("");
  IDirectDrawSurface* surface = createTexture(kFormat565);
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(unlock(surface), kNotLocked) << "DirectDraw's answer";
  const GamePicture picture = gamePicture(256, kFormat565, 2);
  DDSURFACEDESC first;
  DDSURFACEDESC second;
  ASSERT_EQ(lock(surface, first), DD_OK);
  EXPECT_EQ(lock(surface, second), DDERR_SURFACEBUSY);
  for (int y = 0; y < 256; ++y) {
    std::memcpy(static_cast<unsigned char*>(first.lpSurface) + y * first.lPitch,
                &picture.pixels[static_cast<std::size_t>(y * 512)], 512);
  }
  EXPECT_EQ(unlock(surface), DD_OK);
  EXPECT_TRUE(packedRows(real(surface)) == stretchedTexture(picture))
      << "the refused lock and the early unlock did not count as the game's";
}

// The bitmap loader of the DirectX samples: the size from GetSurfaceDesc, the picture drawn
// with StretchBlt into the surface's device context.
TEST_F(HandlerGame, WhatTheGameDrawsThroughADeviceContextBecomesTheTexture) {
  startModule("");
  IDirectDrawSurface* surface = createTexture(kFormat565);
  ASSERT_NE(surface, nullptr);
  const GamePicture picture = gamePicture(256, kFormat565, 6);
  DoubleSurface bitmap({256, 256, 16, 0, kFormat565.red, kFormat565.green, kFormat565.blue});
  for (int y = 0; y < 256; ++y) {
    std::memcpy(bitmap.pixels() + y * bitmap.pitch(),
                &picture.pixels[static_cast<std::size_t>(y * 512)], 512);
  }
  HDC from = nullptr;
  ASSERT_EQ(bitmap.getDC(&from), DD_OK);
  DDSURFACEDESC described{};
  described.dwSize = sizeof described;
  ASSERT_EQ(platform::surfaceGetDesc(surface, &described), DD_OK);
  HDC dc = nullptr;
  ASSERT_EQ(platform::surfaceGetDC(surface, &dc), DD_OK);
  EXPECT_TRUE(platform::stretchBlt(dc, 0, 0, static_cast<int>(described.dwWidth),
                                   static_cast<int>(described.dwHeight), from, 0, 0, 256, 256,
                                   SRCCOPY));
  EXPECT_EQ(viewOf(surface)->getDCCalls, 1) << "the device context is the view's";
  EXPECT_EQ(real(surface).getDCCalls, 0);
  EXPECT_EQ(platform::surfaceReleaseDC(surface, dc), DD_OK);
  bitmap.releaseDC(from);
  EXPECT_TRUE(readBack(surface, 256, 2) == picture.pixels);
  EXPECT_TRUE(packedRows(real(surface)) == stretchedTexture(picture));
}

// DirectDraw's refusals of the game's own device-context calls change nothing of the view.
TEST_F(HandlerGame, ASecondDeviceContextOrAReleaseWithoutOneIsRefusedAndCountsForNothing) {
  startModule("");
  IDirectDrawSurface* surface = createTexture(kFormat565);
  ASSERT_NE(surface, nullptr);
  HDC dc = nullptr;
  EXPECT_NE(platform::surfaceReleaseDC(surface, dc), DD_OK) << "none to give back";
  ASSERT_EQ(platform::surfaceGetDC(surface, &dc), DD_OK);
  HDC second = nullptr;
  EXPECT_EQ(platform::surfaceGetDC(surface, &second), kDCAlreadyMade);
  EXPECT_EQ(platform::surfaceReleaseDC(surface, dc), DD_OK);
  const GamePicture picture = gamePicture(256, kFormat565, 7);
  draw(surface, picture);
  EXPECT_TRUE(packedRows(real(surface)) == stretchedTexture(picture))
      << "the game's last lock closed everything it had open";
}

// The same calls on a surface the module did not make larger are DirectDraw's alone.
TEST_F(HandlerGame, OtherSurfacesDescribeThemselvesAndKeepTheirOwnDeviceContextsKeysAndMemory) {
  startModule("");
  DDSURFACEDESC request = surfaceRequest(128, kFormat565);
  IDirectDrawSurface* surface = create(request);
  ASSERT_NE(surface, nullptr);
  DDSURFACEDESC described{};
  described.dwSize = sizeof described;
  EXPECT_EQ(platform::surfaceGetDesc(surface, &described), DD_OK);
  EXPECT_EQ(described.dwWidth, 128u);
  HDC dc = nullptr;
  EXPECT_EQ(platform::surfaceGetDC(surface, &dc), DD_OK);
  EXPECT_EQ(platform::surfaceReleaseDC(surface, dc), DD_OK);
  DDCOLORKEY key{5, 5};
  EXPECT_EQ(platform::surfaceSetColorKey(surface, kKeySourceBlt, &key), DD_OK);
  EXPECT_TRUE(real(surface).hasSourceKey());
  real(surface).lost = true;
  EXPECT_EQ(restore(surface), DD_OK);
  EXPECT_EQ(real(surface).restoreCalls, 1);
  EXPECT_EQ(real(surface).getDCCalls, 1);
}

// A description DirectDraw refuses is not written, and one of the right size is.
TEST_F(HandlerGame, ARefusedDescriptionIsLeftAsTheGameGaveIt) {
  startModule("");
  IDirectDrawSurface* surface = createTexture(kFormat565);
  ASSERT_NE(surface, nullptr);
  DDSURFACEDESC described{};
  described.dwSize = 12;
  described.dwWidth = described.dwHeight = 0x5A5A;
  described.lPitch = 0x5A5A;
  EXPECT_EQ(platform::surfaceGetDesc(surface, &described), DDERR_INVALIDPARAMS);
  EXPECT_EQ(described.dwWidth, 0x5A5Au);
  EXPECT_EQ(described.dwHeight, 0x5A5Au);
  EXPECT_EQ(described.lPitch, 0x5A5A);
}

// A lock and a device context open at once: the texture is made when the last closes, from
// all the game drew through both.
TEST_F(HandlerGame, TheTextureIsMadeWhenTheLastOfTheGamesLocksAndDeviceContextsCloses) {
  startModule("");
  IDirectDrawSurface* surface = createTexture(kFormat565);
  ASSERT_NE(surface, nullptr);
  const GamePicture picture = gamePicture(256, kFormat565, 5);
  DDSURFACEDESC locked;
  ASSERT_EQ(lock(surface, locked), DD_OK);
  HDC dc = nullptr;
  ASSERT_EQ(platform::surfaceGetDC(surface, &dc), DD_OK);
  DoubleSurface bitmap({256, 256, 16, 0, kFormat565.red, kFormat565.green, kFormat565.blue});
  for (int y = 0; y < 256; ++y) {
    std::memcpy(bitmap.pixels() + y * bitmap.pitch(),
                &picture.pixels[static_cast<std::size_t>(y * 512)], 512);
  }
  HDC from = nullptr;
  ASSERT_EQ(bitmap.getDC(&from), DD_OK);
  EXPECT_TRUE(platform::stretchBlt(dc, 0, 0, 256, 128, from, 0, 0, 256, 128, SRCCOPY));
  bitmap.releaseDC(from);
  ASSERT_EQ(platform::surfaceReleaseDC(surface, dc), DD_OK);
  EXPECT_EQ(real(surface).lockCalls, 0) << "the game's lock is still open";
  for (int y = 128; y < 256; ++y) {
    std::memcpy(static_cast<unsigned char*>(locked.lpSurface) + y * locked.lPitch,
                &picture.pixels[static_cast<std::size_t>(y * 512)], 512);
  }
  ASSERT_EQ(unlock(surface), DD_OK);
  EXPECT_TRUE(packedRows(real(surface)) == stretchedTexture(picture));
}

TEST_F(HandlerGame, AColourKeyIsSetOnBothSurfaces) {
  startModule("");
  IDirectDrawSurface* surface = createTexture(kFormat565);
  ASSERT_NE(surface, nullptr);
  DDCOLORKEY key{0x1234, 0x1234};
  EXPECT_EQ(platform::surfaceSetColorKey(surface, kKeySourceBlt, &key), DD_OK);
  ASSERT_TRUE(real(surface).hasSourceKey()) << "Direct3D draws the larger one with it";
  EXPECT_EQ(real(surface).sourceKey().dwColorSpaceLowValue, 0x1234u);
  ASSERT_TRUE(viewOf(surface)->hasSourceKey()) << "the game's blits from the view use it";
  EXPECT_EQ(viewOf(surface)->sourceKey().dwColorSpaceHighValue, 0x1234u);
  EXPECT_EQ(platform::surfaceSetColorKey(surface, 0, &key), DDERR_INVALIDPARAMS)
      << "DirectDraw's answer";
  EXPECT_EQ(viewOf(surface)->setColorKeyCalls, 1) << "a refused key goes no further";
}

// DirectDraw's memory of a lost surface goes; the game's picture does not, and Restore makes
// the texture anew from it, also when the game still has a lock of its own open.
struct LostCase {
  const char* name;
  DWORD openLock;  // the flags of a lock the game holds while it restores; 0: none
};
TEXLIFT_PRINTS_AS_NAME(LostCase)

class LostSurface : public HandlerGame, public ::testing::WithParamInterface<LostCase> {};

TEST_P(LostSurface, IsLostToTheGameUntilRestoredAndMadeAnew) {
  startModule("");
  IDirectDrawSurface* surface = createTexture(kFormat565);
  ASSERT_NE(surface, nullptr);
  const GamePicture picture = gamePicture(256, kFormat565, 8);
  draw(surface, picture);
  DDSURFACEDESC locked;
  if (GetParam().openLock != 0) {
    ASSERT_EQ(lock(surface, locked, nullptr, GetParam().openLock), DD_OK);
  }
  real(surface).lost = true;
  const int viewLocks = viewOf(surface)->lockCalls;
  EXPECT_EQ(lock(surface, locked), DDERR_SURFACELOST);
  HDC dc = nullptr;
  EXPECT_EQ(platform::surfaceGetDC(surface, &dc), DDERR_SURFACELOST);
  EXPECT_EQ(viewOf(surface)->lockCalls, viewLocks) << "nothing reaches the view";
  EXPECT_EQ(viewOf(surface)->getDCCalls, 0);
  EXPECT_EQ(restore(surface), DD_OK);
  if (GetParam().openLock != 0) {
    EXPECT_EQ(unlock(surface), DD_OK);
  }
  EXPECT_TRUE(packedRows(real(surface)) == stretchedTexture(picture));
  EXPECT_TRUE(readBack(surface, 256, 2) == picture.pixels);
}

const LostCase kLost[] = {{"nothing_open", 0},
                          {"a_lock_open", DDLOCK_WAIT},
                          {"a_read_only_lock_open", DDLOCK_WAIT | DDLOCK_READONLY}};
INSTANTIATE_TEST_SUITE_P(Handlers, LostSurface, ::testing::ValuesIn(kLost), CaseName());

TEST_F(HandlerGame, ALockTheSurfaceCannotDescribeIsRefusedAsDirectDrawRefusesIt) {
  startModule("");
  IDirectDrawSurface* surface = createTexture(kFormat565);
  ASSERT_NE(surface, nullptr);
  real(surface).describesItself = false;
  DDSURFACEDESC locked;
  EXPECT_EQ(lock(surface, locked), DDERR_INVALIDPARAMS);
  EXPECT_EQ(viewOf(surface)->lockCalls, 0);
  EXPECT_FALSE(viewOf(surface)->isLocked());
}


// A wrapper's QueryInterface may hand out a pointer of its own, which the module never saw
// made: the game's calls through it are the enlarged surface's all the same.
IDirectDrawSurface* wrappersOwn = nullptr;
HRESULT TEXLIFT_METHOD wrapperQuery(IDirectDrawSurface*, const void*, void** answer) {
  *answer = wrappersOwn;
  return DD_OK;
}

#if defined(_WIN32)
const void* surface7Asked() { return &IID_IDirectDrawSurface7; }
#else
const int kSurface7Id = kSurface7;  // the host double's interface identifiers are versions
const void* surface7Asked() { return &kSurface7Id; }
#endif

TEST_F(HandlerGame, APointerAWrapperHandsOutLaterLocksTheGamesView) {
  startModule("");
  IDirectDrawSurface* surface = createTexture(kFormat565);
  ASSERT_NE(surface, nullptr);
  DoubleSurface stranger({256, 256, 16, 0}, kSurface7);
  wrappersOwn = stranger.surface();
  void* answer = nullptr;
  ASSERT_EQ(handleQueryInterface(wrapperQuery, surface, surface7Asked(), &answer), DD_OK);
  ASSERT_EQ(answer, stranger.surface());
  DDSURFACEDESC locked{};
  locked.dwSize = sizeof locked;
  ASSERT_EQ(lock(stranger.surface(), locked), DD_OK);
  EXPECT_TRUE(viewOf(surface)->isLocked());
  EXPECT_FALSE(stranger.isLocked());
  EXPECT_EQ(locked.dwWidth, 256u);
  EXPECT_EQ(unlock(stranger.surface()), DD_OK);
  EXPECT_FALSE(viewOf(surface)->isLocked());
}

}  // namespace
