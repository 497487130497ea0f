// Creation: which surfaces are made larger, the address space they may take, and the game's
// view made beside each.
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>

#include "platform/com.h"
#include "replace/handlers.h"
#include "replace/player_notes.h"
#include "replace/texture_constants.h"
#include "replace/texture_state.h"

namespace {

constexpr DWORD kDescription1Size = sizeof(DDSURFACEDESC);
constexpr DWORD kDescription2Size = 124;
// ddsCaps: one word, or four in a DDSURFACEDESC2 (byte 104 in the Windows build).
constexpr DWORD kCapsAt = offsetof(DDSURFACEDESC, ddsCaps);
constexpr DWORD kNoTexture = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_BACKBUFFER |
                             DDSCAPS_FLIP | DDSCAPS_ZBUFFER | DDSCAPS_3DDEVICE | DDSCAPS_OVERLAY;
constexpr DWORD kPalettized = DDPF_PALETTEINDEXED1 | DDPF_PALETTEINDEXED2 | DDPF_PALETTEINDEXED4 |
                              DDPF_PALETTEINDEXED8 | DDPF_PALETTEINDEXEDTO8;
constexpr DWORD kZBufferPixels = 0x400;  // DDPF_ZBUFFER
constexpr DWORD kMostLevelsOfTheGame = 9;  // 256 down to 1
// What the game's view keeps of the caps asked for: the kind of surface, not its memory or
// its chain.
constexpr DWORD kKindOfSurface = DDSCAPS_TEXTURE | DDSCAPS_OFFSCREENPLAIN;

// A copy of the game's description, which is never written: the game may keep it in
// memory it cannot write, and reads it again.
class Copied {
 public:
  explicit Copied(const DDSURFACEDESC& asked) {
    std::memset(bytes_, 0, sizeof bytes_);
    std::memcpy(bytes_, &asked, asked.dwSize);
  }
  DDSURFACEDESC* get() { return reinterpret_cast<DDSURFACEDESC*>(bytes_); }

 private:
  alignas(DDSURFACEDESC) unsigned char bytes_[kDescription2Size];
};

bool asksForMipmaps(const DDSURFACEDESC& d) {
  return (d.dwFlags & DDSD_CAPS) != 0 && (d.ddsCaps.dwCaps & DDSCAPS_MIPMAP) != 0;
}

// A 256x256 surface that can be a texture: not the screen's, a buffer of depth or a target
// of rendering, which the game and Direct3D use at the size asked for, nor palettized.
bool toBeEnlarged(const DDSURFACEDESC* d) {
  if (d == nullptr || d->dwWidth != kSourceSide || d->dwHeight != kSourceSide) return false;
  if (d->dwSize != kDescription1Size && d->dwSize != kDescription2Size) return false;
  if ((d->dwFlags & DDSD_CAPS) != 0 && (d->ddsCaps.dwCaps & kNoTexture) != 0) return false;
  if ((d->dwFlags & DDSD_PIXELFORMAT) != 0) {
    const DDPIXELFORMAT& f = d->ddpfPixelFormat;
    if ((f.dwFlags & (kPalettized | kZBufferPixels)) != 0) return false;
    if ((f.dwFlags & DDPF_RGB) != 0 && f.dwRGBBitCount < 16) return false;
  }
  return true;
}

bool outOfMemory(HRESULT result) {
  return result == DDERR_OUTOFMEMORY || result == DDERR_OUTOFVIDEOMEMORY ||
         result == E_OUTOFMEMORY;
}

// The address space a surface of that side takes: its pixels, a third more for a chain's
// smaller levels, and the header the system puts before a large block, in whole blocks of
// the system's allocation granularity. A format not given is taken at 32 bits.
constexpr std::uint32_t kAllocationBlock = 64 << 10;
std::uint32_t surfaceBytes(const DDSURFACEDESC& d, std::uint32_t side, bool chain) {
  const DWORD bits = (d.dwFlags & DDSD_PIXELFORMAT) != 0 ? d.ddpfPixelFormat.dwRGBBitCount : 32;
  const std::uint32_t pixelBytes = bits > 0 && bits <= 32 ? (bits + 7) / 8 : 4;
  const std::uint32_t top = side * side * pixelBytes;
  const std::uint32_t bytes = chain ? top + top / 3 : top;
  return (bytes / kAllocationBlock + 1) * kAllocationBlock;
}

constexpr platform::Interface kVersionInterfaces[kSurfaceVersions] = {
    platform::Interface::surface, platform::Interface::surface2, platform::Interface::surface3,
    platform::Interface::surface4, platform::Interface::surface7};

// Every version's pointer of the surface. The surface holds them as long as it lives, so
// the references the asking took go back at once.
void eachVersion(IDirectDrawSurface* made, IDirectDrawSurface* (&pointers)[kPointerSlots]) {
  pointers[kMadeVersion] = made;
  for (int v = 0; v < kSurfaceVersions; ++v) {
    void* version = platform::queryInterface(made, kVersionInterfaces[v]);
    if (version == nullptr) continue;
    pointers[v] = static_cast<IDirectDrawSurface*>(version);
    platform::release(version);
  }
}

// A plain surface in system memory of the game's side and of the larger surface's format,
// made through the original creation as the game's own would be.
IDirectDrawSurface* makeViewSurface(CreateSurfaceMethod original, IDirectDraw* directDraw,
                                    const DDSURFACEDESC& asked, const DDSURFACEDESC& made,
                                    DWORD side) {
  Copied wanted(asked);
  DDSURFACEDESC& d = *wanted.get();
  d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT |
              (asked.dwFlags & (DDSD_CKSRCBLT | DDSD_CKDESTBLT));
  d.dwWidth = d.dwHeight = side;
  d.ddpfPixelFormat = made.ddpfPixelFormat;
  // The kind of surface the game asked for, so that DirectDraw draws into it as into the
  // game's own (a texture's colour fill goes through Direct3D, say), but one surface, in
  // system memory, where the module reads it.
  unsigned char* caps = reinterpret_cast<unsigned char*>(&d) + kCapsAt;
  std::memset(caps, 0, asked.dwSize - kCapsAt);
  const DWORD asKind = (asked.dwFlags & DDSD_CAPS) != 0 ? asked.ddsCaps.dwCaps & kKindOfSurface
                                                         : DWORD{DDSCAPS_OFFSCREENPLAIN};
  d.ddsCaps.dwCaps = (asKind != 0 ? asKind : DWORD{DDSCAPS_OFFSCREENPLAIN}) | DDSCAPS_SYSTEMMEMORY;
  IDirectDrawSurface* view = nullptr;
  if (!SUCCEEDED(original(directDraw, &d, &view, nullptr))) return nullptr;
  return view;
}

std::shared_ptr<GameView> viewOf(CreateSurfaceMethod original, IDirectDraw* directDraw,
                                 const DDSURFACEDESC& asked, const DDSURFACEDESC& made,
                                 IDirectDrawSurface* real, DWORD side) {
  std::shared_ptr<GameView> view;
  try {
    view = std::make_shared<GameView>();
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  IDirectDrawSurface* surface = makeViewSurface(original, directDraw, asked, made, side);
  if (surface == nullptr) return nullptr;
  eachVersion(real, view->real);
  eachVersion(surface, view->view);
  const platform::Interface textures[] = {platform::Interface::texture,
                                          platform::Interface::texture2};
  for (int t = 0; t < 2; ++t) {
    view->textures[t] = platform::queryInterface(real, textures[t]);
    if (view->textures[t] != nullptr) platform::release(view->textures[t]);
  }
  view->descriptionSize = asked.dwSize;
  view->side = side;
  view->masks = masksOf(made.ddpfPixelFormat);
  view->bytesPerPixel = static_cast<int>(made.ddpfPixelFormat.dwRGBBitCount / 8);
  platform::SurfaceDescription described(asked.dwSize);
  if (SUCCEEDED(platform::surfaceGetDesc(surface, described.get()))) {
    view->viewPitch = described.get()->lPitch;
  }
  return view;
}

// The game's view of the surface just made larger, and of each smaller level of its chain;
// null when any of it cannot be had, or the surface's format is not one of RGB pixels.
std::shared_ptr<GameView> makeViews(CreateSurfaceMethod original, IDirectDraw* directDraw,
                                    const DDSURFACEDESC& asked, IDirectDrawSurface* real) {
  platform::SurfaceDescription described(asked.dwSize);
  if (!SUCCEEDED(platform::surfaceGetDesc(real, described.get()))) return nullptr;
  const DDSURFACEDESC& made = *described.get();
  const DWORD bits = made.ddpfPixelFormat.dwRGBBitCount;
  if ((made.ddpfPixelFormat.dwFlags & DDPF_RGB) == 0 || (bits != 16 && bits != 24 && bits != 32)) {
    return nullptr;
  }
  std::shared_ptr<GameView> top = viewOf(original, directDraw, asked, made, real, kSourceSide);
  if (top == nullptr) return nullptr;
  if (asksForMipmaps(asked)) {
    IDirectDrawSurface* above = real;
    DWORD side = kSourceSide / 2;
    for (; side >= 1; side /= 2) {
      IDirectDrawSurface* level = platform::surfaceNextLevel(above);
      if (level == nullptr) break;
      // The chain holds its levels; the reference GetAttachedSurface took goes at once.
      platform::surfaceRelease(level);
      std::shared_ptr<GameView> view = viewOf(original, directDraw, asked, made, level, side);
      bool kept = view != nullptr;
      if (kept) {
        view->top = top.get();
        try {
          top->levels.push_back(view);
        } catch (const std::bad_alloc&) {
          kept = false;
          platform::surfaceRelease(view->view[kMadeVersion]);
        }
      }
      if (!kept) {
        giveBackViews(*top);
        return nullptr;
      }
      above = level;
    }
  }
  return top;
}

HRESULT atOwnSize(CreateSurfaceMethod original, IDirectDraw* directDraw,
                  DDSURFACEDESC* description, IDirectDrawSurface** surface, IUnknown* outer,
                  bool chain) {
  noteLeftAtOwnSize();
  const HRESULT result = original(directDraw, description, surface, outer);
  if (SUCCEEDED(result) && surface != nullptr && *surface != nullptr) {
    // Its pixels too may come only with its first lock.
    const std::uint32_t own = surfaceBytes(*description, kSourceSide, chain);
    textureState().addressReserve.granted(own);
    textureState().views.promiseOwnSize(*surface, own);
  }
  return result;
}

}  // namespace

HRESULT handleCreateSurface(CreateSurfaceMethod original, IDirectDraw* directDraw,
                            DDSURFACEDESC* description, IDirectDrawSurface** surface,
                            IUnknown* outer) noexcept {
  TextureState& state = textureState();
  state.views.releaseForgotten();
  if (!toBeEnlarged(description) || surface == nullptr) {
    return original(directDraw, description, surface, outer);
  }
  const bool chain = asksForMipmaps(*description);
  // The texture, and the game's view of it at its own size.
  const std::uint32_t larger = surfaceBytes(*description, kTextureSide, chain) +
                               surfaceBytes(*description, kSourceSide, chain);
  if (!state.addressReserve.roomFor(larger, state.views.promisedBytes())) {
    return atOwnSize(original, directDraw, description, surface, outer, chain);
  }
  Copied enlarged(*description);
  enlarged.get()->dwWidth = kTextureSide;
  enlarged.get()->dwHeight = kTextureSide;
  // A whole chain of the larger side would have two levels more than the game's.
  if (chain && (enlarged.get()->dwFlags & DDSD_MIPMAPCOUNT) == 0) {
    enlarged.get()->dwFlags |= DDSD_MIPMAPCOUNT;
    enlarged.get()->dwMipMapCount = kMostLevelsOfTheGame;
  }
  const HRESULT result = original(directDraw, enlarged.get(), surface, outer);
  if (outOfMemory(result)) {
    return atOwnSize(original, directDraw, description, surface, outer, chain);
  }
  if (!SUCCEEDED(result) || *surface == nullptr) return result;
  IDirectDrawSurface* real = *surface;
  std::shared_ptr<GameView> view = makeViews(original, directDraw, *description, real);
  if (view != nullptr) view->promisedBytes = larger;
  if (view != nullptr && !state.views.add(view)) {
    giveBackViews(*view);
    view = nullptr;
  }
  if (view == nullptr) {
    // Without its view the game would see the larger surface: it gets its own size.
    platform::surfaceRelease(real);
    *surface = nullptr;
    return atOwnSize(original, directDraw, description, surface, outer, chain);
  }
  askToBeToldOfDestruction(view, state.views);
  state.addressReserve.granted(larger);
  return result;
}
