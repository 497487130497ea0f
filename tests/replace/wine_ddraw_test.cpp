// The handlers on Wine's own DirectDraw: installed with the kit on the real CreateSurface,
// Lock and Unlock, found through their method tables, and given real system-memory
// surfaces.
#include <gtest/gtest.h>
#include <windows.h>
#include <ddraw.h>

#include <cstring>
#include <optional>
#include <vector>

#include "intercept/intercept.h"
#include "replace/texture_state.h"
#include "pictures.h"
#include "platform/com_slots.h"
#include "directdraw/fixed_entries.h"
#include "replace/handlers.h"
#include "scratch.h"
#include "test_texture_state.h"
#include "texture_format.h"

namespace {

using namespace testing_support;
using Pixels = std::vector<unsigned char>;

void* method(void* object, int slot) { return (*static_cast<void***>(object))[slot]; }

DDSURFACEDESC textureRequest(DWORD side) {
  DDSURFACEDESC request{};
  request.dwSize = sizeof request;
  request.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  request.dwWidth = request.dwHeight = side;
  request.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  describeTextureFormat(request.ddpfPixelFormat);
  return request;
}

class WineDirectDraw : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(DirectDrawCreate(nullptr, &directDraw_, nullptr), DD_OK);
    ASSERT_EQ(directDraw_->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  }
  void TearDown() override {
    if (directDraw_ != nullptr) directDraw_->Release();
    dropTextureState();
    inside_.reset();
  }

  // The module's state from the catalogue, then the three routines intercepted.
  void startModule(const std::string& catalogue) {
    folder_.write("textures/config.cfg", catalogue);
    inside_.emplace(folder_.path());
    buildTextureState();
    DDSURFACEDESC probeRequest = textureRequest(64);
    IDirectDrawSurface* probe = nullptr;
    ASSERT_EQ(directDraw_->CreateSurface(&probeRequest, &probe, nullptr), DD_OK);
    void* const lock = method(probe, platform::kLockSlot);
    void* const unlock = method(probe, platform::kUnlockSlot);
    probe->Release();
    using intercept::Status;
    ASSERT_EQ(intercept::install(method(directDraw_, platform::kCreateSurfaceSlot), reinterpret_cast<void*>(&onCreateSurface),
                                 reinterpret_cast<void**>(&createSurfaceTrampoline)),
              Status::ok) << "IDirectDraw::CreateSurface";
    ASSERT_EQ(intercept::install(lock, reinterpret_cast<void*>(&onLock),
                                 reinterpret_cast<void**>(&lockTrampoline)),
              Status::ok) << "IDirectDrawSurface::Lock";
    ASSERT_EQ(intercept::install(unlock, reinterpret_cast<void*>(&onUnlock),
                                 reinterpret_cast<void**>(&unlockTrampoline)),
              Status::ok) << "IDirectDrawSurface::Unlock";
  }

  // The road of one texture: what the surface Direct3D draws holds after the unlock, read
  // through DirectDraw's own Lock; the game's own lock reads back what it drew.
  Pixels road(int picture) {
    DDSURFACEDESC request = textureRequest(256);
    IDirectDrawSurface* surface = nullptr;
    EXPECT_EQ(directDraw_->CreateSurface(&request, &surface, nullptr), DD_OK);
    if (surface == nullptr) return {};
    EXPECT_EQ(request.dwWidth, 256u) << "the game's own description is never written";
    DDSURFACEDESC locked{};
    locked.dwSize = sizeof locked;
    EXPECT_EQ(surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
    EXPECT_EQ(locked.dwWidth, 256u) << "the game locks its own 256x256 picture";
    EXPECT_EQ(locked.dwHeight, 256u);
    Pixels drawn(256 * 512);
    drawPicture(picture, drawn.data(), 512);
    for (int y = 0; y < 256; ++y) {
      std::memcpy(static_cast<unsigned char*>(locked.lpSurface) + y * locked.lPitch,
                  &drawn[static_cast<std::size_t>(y) * 512], 512);
    }
    EXPECT_EQ(surface->Unlock(nullptr), DD_OK);

    locked = DDSURFACEDESC{};
    locked.dwSize = sizeof locked;
    Pixels read;
    if (surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) == DD_OK) {
      for (int y = 0; y < 256; ++y) {
        const auto* row = static_cast<const unsigned char*>(locked.lpSurface) + y * locked.lPitch;
        read.insert(read.end(), row, row + 512);
      }
      surface->Unlock(nullptr);
    }
    EXPECT_TRUE(read == drawn) << "the game reads back exactly what it drew";

    Pixels shown;
    locked = DDSURFACEDESC{};
    locked.dwSize = sizeof locked;
    if (lockTrampoline(surface, nullptr, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) ==
        DD_OK) {
      EXPECT_EQ(locked.dwWidth, 1024u) << "the surface Direct3D draws is the texture size";
      for (int y = 0; y < 1024; ++y) {
        const auto* row = static_cast<const unsigned char*>(locked.lpSurface) + y * locked.lPitch;
        shown.insert(shown.end(), row, row + 2048);
      }
      unlockTrampoline(surface, nullptr);
    }
    surface->Release();
    return shown;
  }

  IDirectDraw* directDraw_ = nullptr;
  ScratchFolder folder_;
  std::optional<WorkingDirectory> inside_;
};

TEST_F(WineDirectDraw, TexturesAreReplacedKeptAndStretched) {
  const Pixels replacement = replacementPixels(9);
  startModule(keyOf(surfaceWithPicture(0)) + " = brick.bmp\n" + keyOf(surfaceWithPicture(1)) +
              " = missing.bmp\n");
  folder_.write("textures/brick.bmp", textureFileBytes(replacement));
  EXPECT_TRUE(road(0) == replacement) << "the catalogued bitmap replaces the picture";
  EXPECT_TRUE(road(1) == surfaceWithPicture(1)) << "a missing bitmap leaves the pixels alone";
  EXPECT_TRUE(road(2) == stretchedCorner(surfaceWithPicture(2)))
      << "an uncatalogued picture is stretched over the whole surface";
}

TEST_F(WineDirectDraw, OtherSurfacesPassUntouched) {
  startModule("");
  DDSURFACEDESC request = textureRequest(128);
  IDirectDrawSurface* surface = nullptr;
  ASSERT_EQ(directDraw_->CreateSurface(&request, &surface, nullptr), DD_OK);
  EXPECT_EQ(request.dwWidth, 128u);
  DDSURFACEDESC locked{};
  locked.dwSize = sizeof locked;
  ASSERT_EQ(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(locked.dwWidth, 128u);
  EXPECT_EQ(textureState().lockRegistry.size(), 0u) << "only 1024x1024 locks are recorded";
  std::memset(locked.lpSurface, 0x5A, 128 * 2);
  EXPECT_EQ(surface->Unlock(nullptr), DD_OK);
  EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED) << "DirectDraw's own result reaches us";
  surface->Release();
}

}  // namespace
