#pragma once
// What the player sees of a game's texture: the surface Direct3D draws from, whatever the
// game's own locks and descriptions report of it. Direct3D's Load copies a texture into a
// system-memory texture of the test's own, 1024x1024 in the same pixel format, where a
// read-only lock shows it. Load fails between sizes that differ (no module, or a texture
// left at the game's size); the texture's own read-only lock shows it then.
#include <windows.h>
#include <ddraw.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

struct IDirect3DTexture2;

namespace testing_support {

// One surface's pixel rows as a read-only lock hands them out, each row width pixels.
struct Level {
  DWORD width = 0;
  DWORD height = 0;
  std::vector<unsigned char> bytes;
};
using Levels = std::vector<Level>;

// The description and caps each surface interface version takes.
template <class Surface>
struct SurfaceKinds;
template <>
struct SurfaceKinds<IDirectDrawSurface> {
  using Description = DDSURFACEDESC;
  using Caps = DDSCAPS;
};
template <>
struct SurfaceKinds<IDirectDrawSurface2> : SurfaceKinds<IDirectDrawSurface> {};
template <>
struct SurfaceKinds<IDirectDrawSurface3> : SurfaceKinds<IDirectDrawSurface> {};
template <>
struct SurfaceKinds<IDirectDrawSurface4> {
  using Description = DDSURFACEDESC2;
  using Caps = DDSCAPS2;
};
template <>
struct SurfaceKinds<IDirectDrawSurface7> : SurfaceKinds<IDirectDrawSurface4> {};

// The pixels of one surface as a read-only lock through that interface gives them; empty
// when the lock fails.
template <class Surface>
Level lockedLevel(Surface* surface) {
  typename SurfaceKinds<Surface>::Description locked{};
  locked.dwSize = sizeof locked;
  Level level;
  if (FAILED(surface->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
    return level;
  }
  const DWORD bits = locked.ddpfPixelFormat.dwRGBBitCount;
  const std::size_t row = static_cast<std::size_t>(locked.dwWidth) * (bits != 0 ? bits / 8 : 2);
  level.width = locked.dwWidth;
  level.height = locked.dwHeight;
  level.bytes.resize(row * locked.dwHeight);
  for (DWORD y = 0; y < locked.dwHeight; ++y) {
    const auto* from = static_cast<const unsigned char*>(locked.lpSurface) + y * locked.lPitch;
    std::copy(from, from + row, level.bytes.begin() + static_cast<std::ptrdiff_t>(y * row));
  }
  surface->Unlock(nullptr);
  return level;
}

// The surface, and with levels other than 1 each smaller level of its chain after it.
template <class Surface>
Levels lockedChain(Surface* top, DWORD levels) {
  Levels chain{lockedLevel(top)};
  Surface* above = top;
  while (levels != 1) {
    typename SurfaceKinds<Surface>::Caps caps{};
    caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
    Surface* next = nullptr;
    if (FAILED(above->GetAttachedSurface(&caps, &next))) break;
    chain.push_back(lockedLevel(next));
    if (above != top) above->Release();
    above = next;
  }
  if (above != top) above->Release();
  return chain;
}

// A texture of the test's own on the game's DirectDraw object (any version), 1024x1024 in
// the given format, in system memory. Levels: 1 for a single texture, 0 for a whole mipmap
// chain, or the chain's number of levels. Made once, it can load one texture after another.
class PlayersTexture {
 public:
  PlayersTexture(IUnknown* directDraw, const DDPIXELFORMAT& format, DWORD levels = 1);
  ~PlayersTexture();
  PlayersTexture(const PlayersTexture&) = delete;
  PlayersTexture& operator=(const PlayersTexture&) = delete;

  // Direct3D's copy of the texture (any surface interface version, each level of a chain)
  // into this one; false where Load fails.
  bool load(IUnknown* texture);
  Levels levels() const;
  WORD pixel(DWORD x, DWORD y) const;  // of a 16-bit top level

 private:
  IDirect3DTexture2* textureOf(IUnknown* surface, bool& queried) const;

  std::vector<IDirectDrawSurface*> chain_;
  IDirect3DTexture2* texture_ = nullptr;
  std::ptrdiff_t textureOffset_ = 0;  // from a surface's surface 7 interface to its texture
};

// What our fixture ddraw.dll, where the game runs on it, shows of the surface's memory: a
// DirectDraw without Direct3D. False on any other DirectDraw.
bool fixtureLevel(void* surface, Level& level);

// The player's texture: loaded where Load works, as our fixture ddraw.dll shows its memory,
// otherwise the texture's own chain as its read-only locks give it.
template <class Surface>
Levels playersTexture(IUnknown* directDraw, Surface* texture, DWORD levels = 1) {
  typename SurfaceKinds<Surface>::Description described{};
  described.dwSize = sizeof described;
  if (SUCCEEDED(texture->GetSurfaceDesc(&described))) {
    PlayersTexture player(directDraw, described.ddpfPixelFormat, levels);
    if (player.load(texture)) return player.levels();
  }
  if (Level level; levels == 1 && fixtureLevel(texture, level)) return {level};
  return lockedChain(texture, levels);
}

// The level's bytes as the file at path; false when it cannot be written.
bool writeLevel(const std::string& path, const Level& level);

}  // namespace testing_support
