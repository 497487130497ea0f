#include "players_texture.h"

#include <tlhelp32.h>

#include <d3d.h>

#include <cstdio>

namespace testing_support {

bool fixtureLevel(void* surface, Level& level) {
  using SurfacePixels = const unsigned char*(WINAPI*)(void*, DWORD*, DWORD*, LONG*);
  const HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
  if (modules == INVALID_HANDLE_VALUE) return false;
  SurfacePixels pixels = nullptr;
  MODULEENTRY32 module{};
  module.dwSize = sizeof module;
  for (BOOL more = Module32First(modules, &module); more && pixels == nullptr;
       more = Module32Next(modules, &module)) {
    pixels = reinterpret_cast<SurfacePixels>(
        reinterpret_cast<void*>(GetProcAddress(module.hModule, "fixtureSurfacePixels")));
  }
  CloseHandle(modules);
  if (pixels == nullptr) return false;
  LONG pitch = 0;
  const unsigned char* held = pixels(surface, &level.width, &level.height, &pitch);
  const std::size_t row = static_cast<std::size_t>(level.width) * 2;
  level.bytes.clear();
  for (DWORD y = 0; y < level.height; ++y) {
    level.bytes.insert(level.bytes.end(), held + y * pitch, held + y * pitch + row);
  }
  return true;
}

namespace {

constexpr DWORD kPlayersSide = 1024;

}  // namespace

PlayersTexture::PlayersTexture(IUnknown* directDraw, const DDPIXELFORMAT& format, DWORD levels) {
  IDirectDraw* draw = nullptr;
  if (FAILED(directDraw->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(&draw)))) return;
  DDSURFACEDESC asked{};
  asked.dwSize = sizeof asked;
  asked.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  asked.dwWidth = asked.dwHeight = kPlayersSide;
  asked.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
  if (levels != 1) asked.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
  if (levels > 1) {
    asked.dwFlags |= DDSD_MIPMAPCOUNT;
    asked.dwMipMapCount = levels;
  }
  asked.ddpfPixelFormat = format;
  IDirectDrawSurface* top = nullptr;
  const HRESULT made = draw->CreateSurface(&asked, &top, nullptr);
  draw->Release();
  if (FAILED(made)) return;
  chain_.push_back(top);
  for (;;) {
    DDSCAPS caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP};
    IDirectDrawSurface* next = nullptr;
    if (levels == 1 || FAILED(chain_.back()->GetAttachedSurface(&caps, &next))) break;
    chain_.push_back(next);
  }
  // Its memory taken now, before the game's textures take the room.
  for (IDirectDrawSurface* level : chain_) {
    DDSURFACEDESC locked{};
    locked.dwSize = sizeof locked;
    if (SUCCEEDED(level->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
      level->Unlock(nullptr);
    }
  }
  if (FAILED(top->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture_)))) {
    texture_ = nullptr;
    return;
  }
  IDirectDrawSurface7* seven = nullptr;
  if (SUCCEEDED(top->QueryInterface(IID_IDirectDrawSurface7, reinterpret_cast<void**>(&seven)))) {
    textureOffset_ = reinterpret_cast<char*>(texture_) - reinterpret_cast<char*>(seven);
    seven->Release();
  }
}

PlayersTexture::~PlayersTexture() {
  if (texture_ != nullptr) texture_->Release();
  for (auto level = chain_.rbegin(); level != chain_.rend(); ++level) (*level)->Release();
}

// Wine answers no query for the texture interface of a surface made through DirectDraw 7,
// yet every surface object holds one, as far from its surface 7 interface as in a surface of
// DirectDraw 1; the method table found there tells that it is one.
IDirect3DTexture2* PlayersTexture::textureOf(IUnknown* surface, bool& queried) const {
  IDirect3DTexture2* texture = nullptr;
  queried = SUCCEEDED(
      surface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&texture)));
  if (queried) return texture;
  IDirectDrawSurface7* seven = nullptr;
  if (textureOffset_ == 0 ||
      FAILED(surface->QueryInterface(IID_IDirectDrawSurface7, reinterpret_cast<void**>(&seven)))) {
    return nullptr;
  }
  auto* held =
      reinterpret_cast<IDirect3DTexture2*>(reinterpret_cast<char*>(seven) + textureOffset_);
  seven->Release();
  const void* ownTable = *reinterpret_cast<void* const*>(texture_);
  return *reinterpret_cast<void* const*>(held) == ownTable ? held : nullptr;
}

bool PlayersTexture::load(IUnknown* texture) {
  if (texture_ == nullptr) return false;
  bool queried = false;
  IDirect3DTexture2* from = textureOf(texture, queried);
  if (from == nullptr) return false;
  const HRESULT loaded = texture_->Load(from);
  if (queried) from->Release();
  return SUCCEEDED(loaded);
}

Levels PlayersTexture::levels() const {
  Levels levels;
  for (IDirectDrawSurface* level : chain_) levels.push_back(lockedLevel(level));
  return levels;
}

WORD PlayersTexture::pixel(DWORD x, DWORD y) const {
  DDSURFACEDESC locked{};
  locked.dwSize = sizeof locked;
  if (chain_.empty() ||
      FAILED(chain_[0]->Lock(nullptr, &locked, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) {
    return 0;
  }
  WORD value = 0;
  if (x < locked.dwWidth && y < locked.dwHeight) {
    value = reinterpret_cast<const WORD*>(static_cast<const char*>(locked.lpSurface) +
                                          y * locked.lPitch)[x];
  }
  chain_[0]->Unlock(nullptr);
  return value;
}

bool writeLevel(const std::string& path, const Level& level) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(level.bytes.data(), 1, level.bytes.size(), out) ==
                       level.bytes.size();
  return std::fclose(out) == 0 && written;
}

}  // namespace testing_support
