// The software enlargement against GDI's own StretchBlt on Wine's real DirectDraw surfaces:
// for a locked 16-bit surface with rows 2,048 bytes apart, both must leave the same bytes.
#include <gtest/gtest.h>
#include <windows.h>
#include <ddraw.h>

#include <cstring>
#include <vector>

#include "case_name.h"
#include "random_surface.h"
#include "replace/stretch.h"
#include "replace/texture_constants.h"

namespace {

using Pixels = std::vector<unsigned char>;

struct PixelFormat {
  const char* name;
  DWORD red, green, blue;
};
TEXLIFT_PRINTS_AS_NAME(PixelFormat)

class WineStretch : public ::testing::TestWithParam<PixelFormat> {
 protected:
  void SetUp() override {
    ASSERT_EQ(DirectDrawCreate(nullptr, &directDraw_, nullptr), DD_OK);
    ASSERT_EQ(directDraw_->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  }
  void TearDown() override {
    if (directDraw_ != nullptr) directDraw_->Release();
  }

  // A 1024x1024 system-memory surface of the format, holding `pixels`; null on failure.
  IDirectDrawSurface* surfaceHolding(const Pixels& pixels) {
    DDSURFACEDESC request{};
    request.dwSize = sizeof request;
    request.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    request.dwWidth = request.dwHeight = kTextureSide;
    request.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    request.ddpfPixelFormat.dwSize = sizeof request.ddpfPixelFormat;
    request.ddpfPixelFormat.dwFlags = DDPF_RGB;
    request.ddpfPixelFormat.dwRGBBitCount = 16;
    request.ddpfPixelFormat.dwRBitMask = GetParam().red;
    request.ddpfPixelFormat.dwGBitMask = GetParam().green;
    request.ddpfPixelFormat.dwBBitMask = GetParam().blue;
    IDirectDrawSurface* surface = nullptr;
    EXPECT_EQ(directDraw_->CreateSurface(&request, &surface, nullptr), DD_OK);
    if (surface == nullptr) return nullptr;
    void* locked = lock(surface);
    if (locked != nullptr) std::memcpy(locked, pixels.data(), pixels.size());
    surface->Unlock(nullptr);
    return surface;
  }

  // Locks the whole surface as the game does; null unless the lock is the one the software
  // enlargement is for.
  void* lock(IDirectDrawSurface* surface) {
    DDSURFACEDESC locked{};
    locked.dwSize = sizeof locked;
    EXPECT_EQ(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(locked.ddpfPixelFormat.dwRGBBitCount, 16u);
    EXPECT_EQ(locked.lPitch, kTexturePitch);
    const bool usable = locked.lpSurface != nullptr && locked.lPitch == kTexturePitch &&
                        locked.ddpfPixelFormat.dwRGBBitCount == 16;
    return usable ? locked.lpSurface : nullptr;
  }

  // What the surface holds after `enlarge` ran on it while locked.
  template <class Enlarge>
  Pixels enlarged(const Pixels& before, Enlarge enlarge) {
    IDirectDrawSurface* surface = surfaceHolding(before);
    if (surface == nullptr) return {};
    Pixels after;
    if (void* pixels = lock(surface)) {
      enlarge(surface, pixels);
      GdiFlush();
      const auto* bytes = static_cast<const unsigned char*>(pixels);
      after.assign(bytes, bytes + kTextureBytes);
    }
    surface->Unlock(nullptr);
    surface->Release();
    return after;
  }

  IDirectDraw* directDraw_ = nullptr;
};

TEST_P(WineStretch, SoftwareEnlargementGivesGdisBytes) {
  for (const unsigned seed : {7u, 8u}) {
    const Pixels before = testing_support::randomSurface(seed);
    // The handler's GDI road: the surface's own device context, while it is locked.
    const Pixels byGdi = enlarged(before, [](IDirectDrawSurface* surface, void*) {
      HDC dc = nullptr;
      ASSERT_EQ(surface->GetDC(&dc), DD_OK);
      EXPECT_TRUE(StretchBlt(dc, 0, 0, kTextureSide, kTextureSide, dc, 0, 0, kSourceSide,
                             kSourceSide, SRCCOPY));
      surface->ReleaseDC(dc);
    });
    const Pixels bySoftware =
        enlarged(before, [](IDirectDrawSurface*, void* pixels) { enlargeCorner(pixels); });
    ASSERT_EQ(byGdi.size(), kTextureBytes) << "seed " << seed;
    ASSERT_EQ(bySoftware.size(), kTextureBytes) << "seed " << seed;
    std::size_t firstDifference = 0;
    while (firstDifference < kTextureBytes && byGdi[firstDifference] == bySoftware[firstDifference]) {
      ++firstDifference;
    }
    EXPECT_EQ(firstDifference, kTextureBytes)
        << "seed " << seed << ": first different byte at row " << firstDifference / kTexturePitch
        << ", byte " << firstDifference % kTexturePitch;
  }
}

INSTANTIATE_TEST_SUITE_P(Wine, WineStretch,
                         ::testing::Values(PixelFormat{"x1r5g5b5", 0x7C00, 0x03E0, 0x001F},
                                           PixelFormat{"r5g6b5", 0xF800, 0x07E0, 0x001F}),
                         testing_support::CaseName());

}  // namespace
