// What is known of an enlarged surface, and for how long: every interface pointer of it is the
// one surface, and what is known of it goes when DirectDraw destroys it, not when one of its
// pointers is released; where DirectDraw cannot tell, with a pointer's last Release.
#include <gtest/gtest.h>

#include "case_name.h"
#include "handler_game.h"
#include "replace/texture_state.h"
#include "test_texture_state.h"
#include "threads.h"

namespace {

using namespace testing_support;

constexpr DWORD kDescription2Size = 124;

// A description of the size the pointer's version takes.
struct Description {
  DDSURFACEDESC d;
  unsigned char more[16];
};

struct PointerPairCase {
  const char* name;
  int lockedThrough;
  int unlockedThrough;
};
TEXLIFT_PRINTS_AS_NAME(PointerPairCase)

class TwoPointers : public HandlerGame, public ::testing::WithParamInterface<PointerPairCase> {};

TEST_P(TwoPointers, ALockThroughOneAndAnUnlockThroughAnotherAreOneSurfaces) {
  const PointerPairCase& c = GetParam();
  startModule("");
  IDirectDrawSurface* made = createTexture(kFormat565);
  ASSERT_NE(made, nullptr);
  IDirectDrawSurface* locking = queryVersion(made, c.lockedThrough);
  IDirectDrawSurface* unlocking = queryVersion(made, c.unlockedThrough);
  ASSERT_NE(locking, nullptr);
  ASSERT_NE(unlocking, nullptr);
  Description locked{};
  locked.d.dwSize = c.lockedThrough >= kSurface4 ? kDescription2Size : sizeof(DDSURFACEDESC);
  ASSERT_EQ(platform::surfaceLock(locking, &locked.d, DDLOCK_WAIT), DD_OK);
  EXPECT_EQ(locked.d.dwWidth, 256u);
  const GamePicture picture = gamePicture(256, kFormat565, 3);
  for (int y = 0; y < 256; ++y) {
    std::memcpy(static_cast<unsigned char*>(locked.d.lpSurface) + y * locked.d.lPitch,
                &picture.pixels[static_cast<std::size_t>(y * 512)], 512);
  }
  EXPECT_EQ(platform::surfaceUnlock(unlocking), DD_OK);
  EXPECT_TRUE(packedRows(real(made)) == stretchedTexture(picture));
  EXPECT_TRUE(readBack(unlocking, 256, 2) == picture.pixels);
  release(locking);
  release(unlocking);
}

const PointerPairCase kPointerPairs[] = {
    {"surface1_then_surface7", kSurface1, kSurface7},
    {"surface7_then_surface1", kSurface7, kSurface1},
    {"surface2_then_surface4", kSurface2, kSurface4},
    {"surface3_then_surface3", kSurface3, kSurface3},
};
INSTANTIATE_TEST_SUITE_P(Handlers, TwoPointers, ::testing::ValuesIn(kPointerPairs), CaseName());

TEST_F(HandlerGame, TheModulesQueriesOfTheOtherVersionsLeaveTheirReferencesAsTheyWere) {
  startModule("");
  IDirectDrawSurface* made = createTexture(kFormat565);
  ASSERT_NE(made, nullptr);
  for (int v = 0; v < kVersions; ++v) {
    EXPECT_EQ(real(made).references(v), v == kSurface1 ? 1u : 0u) << "version " << v;
    EXPECT_EQ(viewOf(made)->references(v), v == kSurface1 ? 1u : 0u) << "the view's " << v;
  }
}

struct ReleaseCase {
  const char* name;
  bool keepsPrivateData;  // DirectDraw tells the module of the surface's destruction
};
TEXLIFT_PRINTS_AS_NAME(ReleaseCase)

class Releases : public HandlerGame, public ::testing::WithParamInterface<ReleaseCase> {};

// Another reference of the same pointer: the surface and all that is known of it stay.
TEST_P(Releases, WhatIsKnownGoesWithTheSurfacesLastRelease) {
  record_->surfacesKeepPrivateData = GetParam().keepsPrivateData;
  startModule("");
  for (int texture = 0; texture < 4; ++texture) {
    IDirectDrawSurface* made = createTexture(kFormat565);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(real(made).privateDataHeld(), GetParam().keepsPrivateData ? 1u : 0u);
    draw(made, gamePicture(256, kFormat565, static_cast<unsigned>(texture)));
    addRef(made);
    EXPECT_EQ(release(made), 1u);
    EXPECT_EQ(textureState().views.size(), 1u) << "another reference still holds it";
    EXPECT_EQ(surfacesAlive(), 2u);
    EXPECT_EQ(release(made), 0u);
    EXPECT_EQ(textureState().views.size(), 0u) << "texture " << texture;
    EXPECT_EQ(surfacesAlive(), 0u) << "its view went back with it";
  }
}

const ReleaseCase kReleases[] = {{"told_by_directdraw", true},
                                 {"without_private_data", false}};
INSTANTIATE_TEST_SUITE_P(Handlers, Releases, ::testing::ValuesIn(kReleases), CaseName());

// Wine gives every version a pointer of its own: the game's surface 7 holds the surface
// after its surface 1 is released to 0.
TEST_F(HandlerGame, APointerReleasedTo0WhileAnotherHoldsTheSurfaceKeepsEverything) {
  startModule("");
  IDirectDrawSurface* made = createTexture(kFormat565);
  ASSERT_NE(made, nullptr);
  IDirectDrawSurface* seven = queryVersion(made, kSurface7);
  EXPECT_EQ(release(made), 0u);
  EXPECT_EQ(textureState().views.size(), 1u);
  EXPECT_FALSE(real(seven).destroyed());
  const GamePicture picture = gamePicture(256, kFormat565, 4);
  Description locked{};
  locked.d.dwSize = kDescription2Size;
  ASSERT_EQ(platform::surfaceLock(seven, &locked.d, DDLOCK_WAIT), DD_OK);
  EXPECT_EQ(locked.d.dwWidth, 256u) << "still the game's view";
  for (int y = 0; y < 256; ++y) {
    std::memcpy(static_cast<unsigned char*>(locked.d.lpSurface) + y * locked.d.lPitch,
                &picture.pixels[static_cast<std::size_t>(y * 512)], 512);
  }
  ASSERT_EQ(platform::surfaceUnlock(seven), DD_OK);
  EXPECT_TRUE(packedRows(real(seven)) == stretchedTexture(picture));
  EXPECT_EQ(release(seven), 0u);
  EXPECT_EQ(textureState().views.size(), 0u);
  EXPECT_EQ(surfacesAlive(), 0u);
}

// The levels of a chain live as long as the chain: a level's pointer released to 0 is not the
// chain's end, whether DirectDraw tells the module of destructions or not.
TEST_P(Releases, ALevelsPointerReleasedTo0KeepsTheChain) {
  record_->surfacesKeepPrivateData = GetParam().keepsPrivateData;
  startModule("");
  DDSURFACEDESC request =
      surfaceRequest(256, kFormat565, DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX);
  IDirectDrawSurface* made = create(request);
  ASSERT_NE(made, nullptr);
  const std::size_t known = textureState().views.size();
  IDirectDrawSurface* level = platform::surfaceNextLevel(made);
  ASSERT_NE(level, nullptr);
  EXPECT_EQ(release(level), 0u);
  EXPECT_EQ(textureState().views.size(), known);
  DDSURFACEDESC locked;
  level = platform::surfaceNextLevel(made);
  ASSERT_EQ(lock(level, locked), DD_OK);
  EXPECT_EQ(locked.dwWidth, 128u) << "the level's view";
  EXPECT_EQ(unlock(level), DD_OK);
  release(level);
  EXPECT_EQ(release(made), 0u);
  EXPECT_EQ(textureState().views.size(), 0u);
  EXPECT_EQ(surfacesAlive(), 0u) << "every level's view went back";
}

// Without private data the module learns of a surface's end from its last Release, once
// DirectDraw has destroyed it; meanwhile another thread may have been given the same
// pointers for a new surface, which stays known as that surface.
TEST_F(HandlerGame, APointerHandedOutAgainBeforeTheLastReleaseReturnsStaysTheNewSurfaces) {
  record_->surfacesKeepPrivateData = false;
  record_->reuseAddresses = true;
  startModule("");
  IDirectDrawSurface* first = createTexture(kFormat565);
  ASSERT_NE(first, nullptr);
  DoubleSurface* const firstView = viewOf(first);
  IDirectDrawSurface* second = nullptr;
  bool handedOut = false;
  record_->afterDestroyed = [&] {
    if (handedOut) return;
    handedOut = true;
    runThreads(1, [&](int) { second = createTexture(kFormat565); });
  };
  EXPECT_EQ(release(first), 0u);
  ASSERT_EQ(second, first) << "the double gave the new surface the old one's pointers";
  ASSERT_NE(viewOf(second), nullptr) << "the new surface is still known";
  EXPECT_NE(viewOf(second), firstView);
  const GamePicture picture = gamePicture(256, kFormat565, 3);
  draw(second, picture);
  EXPECT_TRUE(packedRows(real(second)) == stretchedTexture(picture));
  EXPECT_EQ(release(second), 0u);
  EXPECT_EQ(textureState().views.size(), 0u);
  EXPECT_EQ(surfacesAlive(), 0u) << "both surfaces' views went back";
}

// DirectDraw may destroy a surface after the module is gone, as the process ends.
TEST_F(HandlerGame, ASurfaceDestroyedAfterTheModuleIsGoneTellsNoOne) {
  startModule("");
  IDirectDrawSurface* made = createTexture(kFormat565);
  ASSERT_NE(made, nullptr);
  dropTextureState();
  record_->intercepted = false;
  EXPECT_EQ(release(made), 0u);
  EXPECT_EQ(surfacesAlive(), 1u) << "the view, which DirectDraw gives back with itself";
}

}  // namespace
