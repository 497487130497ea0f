// Game threads at once, through the real handlers: each thread's textures come out as the
// game must see them, and a surface's last Release on one thread waits for the module's work
// on it on another. The host build also runs these under ThreadSanitizer (scripts/test).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "handler_game.h"
#include "intercept/intercept.h"
#include "pictures.h"
#include "platform/threads.h"
#include "replace/texture_state.h"
#include "threads.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include "intercept/host/controls.h"
#endif

namespace {

using namespace testing_support;

class HandlerThreads : public HandlerGame {};

// Waits until the flag is set, or a long while has passed, for a module that never sets it
// fails the test instead of holding it for ever.
bool waitFor(const std::atomic<bool>& flag) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!flag.load()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    intercept::giveWay(0);
  }
  return true;
}

TEST_F(HandlerThreads, EachThreadsTexturesComeOutAsTheGameMustSeeThem) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 6;
  // Thread 0's picture is replaced, thread 1's kept (its file is missing), the others'
  // stretched.
  std::vector<GamePicture> pictures;
  for (int thread = 0; thread < kThreads; ++thread) {
    pictures.push_back(gamePicture(256, kFormat565, static_cast<unsigned>(thread)));
  }
  const Pixels replacement = replacementPixels(77);
  writeTexture("wall.bmp", replacement);
  startModule(pictureKeyText(pictures[0]) + " = wall.bmp\n" + pictureKeyText(pictures[1]) +
              " = missing.bmp\n");
  record_->keepCalls = false;  // the record is one thread's; the surfaces are not
  std::vector<Pixels> expected{replacement, freshTexture(pictures[1])};
  for (int thread = 2; thread < kThreads; ++thread) {
    expected.push_back(stretchedTexture(pictures[static_cast<std::size_t>(thread)]));
  }

  std::atomic<int> wrong{0};
  runThreads(kThreads, [&](int thread) {
    const auto t = static_cast<std::size_t>(thread);
    for (int round = 0; round < kRounds; ++round) {
      IDirectDrawSurface* surface = createTexture(kFormat565);
      if (surface == nullptr) {
        ++wrong;
        continue;
      }
      DDSURFACEDESC locked{};
      locked.dwSize = sizeof locked;
      if (platform::surfaceLock(surface, &locked, DDLOCK_WAIT) != DD_OK) {
        ++wrong;
        continue;
      }
      for (int y = 0; y < 256; ++y) {
        std::memcpy(static_cast<unsigned char*>(locked.lpSurface) + y * locked.lPitch,
                    &pictures[t].pixels[static_cast<std::size_t>(y * 512)], 512);
      }
      if (platform::surfaceUnlock(surface) != DD_OK) ++wrong;
      if (packedRows(*doubleOf(surface)) != expected[t]) ++wrong;
      if (platform::surfaceRelease(surface) != 0) ++wrong;
    }
  });
  EXPECT_EQ(wrong.load(), 0) << "textures that did not come out as the game must see them";
  EXPECT_EQ(textureState().views.size(), 0u) << "nothing known outlives its surface";
  EXPECT_EQ(surfacesAlive(), 0u);
}

// The overlap is forced: the module's work on the game's thread holds, inside its lock of the
// larger surface, until the other thread is inside the surface's last Release and waits
// there (or, without a way to see the wait, has had ample time to come through). A Release
// that did not wait would destroy the surface under the work.
TEST_F(HandlerThreads, ASurfacesLastReleaseWaitsForTheWorkOnIt) {
  startModule("");
  record_->keepCalls = false;
  IDirectDrawSurface* surface = createTexture(kFormat565);
  ASSERT_NE(surface, nullptr);
  DoubleSurface& larger = real(surface);
  DoubleSurface& view = *viewOf(surface);
  std::atomic<bool> inWork{false};
  std::atomic<bool> releasing{false};
  std::atomic<bool> released{false};
  std::atomic<bool> viewLockedAtRelease{false};
  std::atomic<long> waitsBefore{0};

  larger.beforeLock = [&](DWORD) {
    inWork.store(true);
    waitFor(releasing);
#if defined(_WIN32)
    const DWORD started = GetTickCount();
    while (!released.load() && GetTickCount() - started < 500) Sleep(1);
#else
    while (!released.load() && intercept::host::givenWay() == waitsBefore.load()) {
      intercept::giveWay(0);
    }
#endif
  };
  larger.beforeRelease = [&] {
    viewLockedAtRelease.store(view.isLocked() || larger.isLocked());
    released.store(true);
  };

  const GamePicture picture = gamePicture(256, kFormat565, 6);
  std::atomic<HRESULT> unlocked{DDERR_GENERIC};
  std::atomic<ULONG> left{1};
  runThreads(2, [&](int thread) {
    if (thread == 0) {
      DDSURFACEDESC locked{};
      locked.dwSize = sizeof locked;
      if (platform::surfaceLock(surface, &locked, DDLOCK_WAIT) != DD_OK) return;
      for (int y = 0; y < 256; ++y) {
        std::memcpy(static_cast<unsigned char*>(locked.lpSurface) + y * locked.lPitch,
                    &picture.pixels[static_cast<std::size_t>(y * 512)], 512);
      }
      unlocked.store(platform::surfaceUnlock(surface));
      return;
    }
    if (!waitFor(inWork)) return;
#if !defined(_WIN32)
    waitsBefore.store(intercept::host::givenWay());
#endif
    releasing.store(true);
    left.store(platform::surfaceRelease(surface));
  });
  EXPECT_TRUE(inWork.load()) << "the module's work never locked the larger surface";
  EXPECT_EQ(unlocked.load(), DD_OK);
  EXPECT_EQ(left.load(), 0u);
  EXPECT_TRUE(released.load());
  EXPECT_FALSE(viewLockedAtRelease.load()) << "the surface went while the module worked on it";
  EXPECT_EQ(record_->destroyedLocked.load(), 0);
  EXPECT_EQ(textureState().views.size(), 0u);
  EXPECT_EQ(surfacesAlive(), 0u) << "the view went back once the work was done";
}

// DirectDraw may destroy a surface through a Release the module does not see (the surface's
// DirectDraw going, say) while the module still reads the game's view of it on another
// thread: the view goes back only once that work is done, whatever else runs meanwhile.
TEST_F(HandlerThreads, AViewWorkedOnIsNotGivenBackUnderTheWork) {
  startModule("");
  record_->keepCalls = false;
  IDirectDrawSurface* surface = createTexture(kFormat565);
  ASSERT_NE(surface, nullptr);
  DoubleSurface& view = *viewOf(surface);
  std::atomic<bool> inWork{false};
  std::atomic<bool> goOn{false};
  // The work has given the larger surface back and is about to give back the view, which
  // it locked to read.
  view.beforeUnlock = [&] {
    if ((view.lastLockFlags & DDLOCK_READONLY) == 0 || inWork.exchange(true)) return;
    waitFor(goOn);
  };
  const GamePicture picture = gamePicture(256, kFormat565, 2);
  runThreads(2, [&](int thread) {
    if (thread == 0) {
      DDSURFACEDESC locked{};
      locked.dwSize = sizeof locked;
      if (platform::surfaceLock(surface, &locked, DDLOCK_WAIT) != DD_OK) return;
      for (int y = 0; y < 256; ++y) {
        std::memcpy(static_cast<unsigned char*>(locked.lpSurface) + y * locked.lPitch,
                    &picture.pixels[static_cast<std::size_t>(y * 512)], 512);
      }
      platform::surfaceUnlock(surface);
      return;
    }
    if (!waitFor(inWork)) return;
    doubleRelease(surface);  // DirectDraw's own, unseen by the module
    DDSURFACEDESC small = surfaceRequest(128, kFormat565);
    create(small);  // a handler that gives back what is forgotten
    goOn.store(true);
  });
  ASSERT_TRUE(inWork.load()) << "the module's work never read the view";
  EXPECT_EQ(record_->destroyedLocked.load(), 0) << "the view went while the module read it";
  EXPECT_EQ(textureState().views.size(), 0u);
  DDSURFACEDESC small = surfaceRequest(128, kFormat565);
  create(small);
  EXPECT_EQ(surfacesAlive(), 2u) << "the two small ones: the view went back at the next chance";
}

}  // namespace
