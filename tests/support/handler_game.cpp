#include "handler_game.h"

#include <atomic>
#include <cstring>

#include "pictures.h"
#include "replace/fingerprint.h"
#include "directdraw/fixed_entries.h"
#include "replace/handlers.h"
#include "replace/texture_state.h"
#include "seams.h"
#include "test_texture_state.h"

namespace testing_support {
namespace {

constexpr int kSide = 1024;
constexpr std::size_t kKeyBytes = 1024 * 1024 * 2;
IDirectDraw* const kDirectDraw = reinterpret_cast<IDirectDraw*>(0xD1D0);

std::atomic<int> opened{0};
void countOpen(const char*, const char*) { ++opened; }

DWORD pixelOf(const unsigned char* at, int bytes) {
  DWORD value = 0;
  std::memcpy(&value, at, static_cast<std::size_t>(bytes));
  return value;
}

int lowestBit(DWORD mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

// One channel of a 1-5-5-5 file pixel in a channel of the given mask, rounded to nearest.
DWORD channel(DWORD pixel, DWORD fileMask, DWORD mask) {
  if (mask == 0) return 0;
  const DWORD fileTop = fileMask >> lowestBit(fileMask);
  const DWORD top = mask >> lowestBit(mask);
  const DWORD value = (pixel & fileMask) >> lowestBit(fileMask);
  return ((value * top + fileTop / 2) / fileTop) << lowestBit(mask);
}

}  // namespace

GamePicture gamePicture(int side, const Format& format, unsigned seed) {
  GamePicture picture{side, format.bytes(), Pixels(static_cast<std::size_t>(side * side * format.bytes()))};
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const auto u = static_cast<DWORD>(x);
      const auto v = static_cast<DWORD>(y);
      DWORD value = ((u * 31 + v * 17 + seed * 101) ^ (u * v)) * 0x01030507u + seed;
      value &= format.red | format.green | format.blue;
      value |= format.alpha;  // opaque: a 1-bit alpha would otherwise average away
      std::memcpy(&picture.pixels[static_cast<std::size_t>((y * side + x) * picture.bytes)], &value,
                  static_cast<std::size_t>(picture.bytes));
    }
  }
  return picture;
}

Pixels freshTexture(const GamePicture& picture) {
  Pixels texture(static_cast<std::size_t>(kSide * kSide * picture.bytes), 0);
  const auto row = static_cast<std::size_t>(picture.side * picture.bytes);
  for (int y = 0; y < picture.side; ++y) {
    std::memcpy(&texture[static_cast<std::size_t>(y * kSide * picture.bytes)],
                &picture.pixels[y * row], row);
  }
  return texture;
}

Pixels stretchedTexture(const GamePicture& picture) {
  const int scale = kSide / picture.side;
  const auto bytes = static_cast<std::size_t>(picture.bytes);
  Pixels texture(static_cast<std::size_t>(kSide * kSide) * bytes);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      std::memcpy(&texture[(static_cast<std::size_t>(y) * kSide + x) * bytes],
                  &picture.pixels[(static_cast<std::size_t>(y / scale) * picture.side + x / scale) *
                                  bytes],
                  bytes);
    }
  }
  return texture;
}

Pixels replacedTexture(const Pixels& file, const Format& format) {
  if (format.bits == 16) return file;
  Pixels texture(static_cast<std::size_t>(kSide * kSide * 4));
  for (std::size_t i = 0; i < static_cast<std::size_t>(kSide * kSide); ++i) {
    const DWORD pixel = pixelOf(&file[2 * i], 2);
    const DWORD converted = channel(pixel, 0x7C00, format.red) |
                            channel(pixel, 0x03E0, format.green) |
                            channel(pixel, 0x001F, format.blue) | format.alpha;
    std::memcpy(&texture[4 * i], &converted, 4);
  }
  return texture;
}

std::string pictureKeyText(const GamePicture& picture) {
  const Pixels fresh = freshTexture(picture);
  char key[kKeyTextSize];
  writeKeyText(textureFingerprint(fresh.data(), static_cast<std::int32_t>(kKeyBytes)), key);
  return key;
}

Pixels packedRows(DoubleSurface& surface) {
  const Pixels all = surface.snapshot();
  const auto row = static_cast<std::size_t>(surface.shape().width) *
                   static_cast<std::size_t>(surface.bytesPerPixel());
  Pixels packed(row * surface.shape().height);
  for (std::size_t y = 0; y < surface.shape().height; ++y) {
    std::memcpy(&packed[y * row], &all[y * static_cast<std::size_t>(surface.pitch())], row);
  }
  return packed;
}

DDSURFACEDESC surfaceRequest(DWORD side, const Format& format, DWORD caps) {
  DDSURFACEDESC request{};
  request.dwSize = sizeof request;
  request.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  request.dwWidth = request.dwHeight = side;
  request.ddsCaps.dwCaps = caps;
  DDPIXELFORMAT& f = request.ddpfPixelFormat;
  f.dwSize = sizeof f;
  f.dwFlags = DDPF_RGB | (format.alpha != 0 ? DDPF_ALPHAPIXELS : 0);
  f.dwRGBBitCount = format.bits;
  f.dwRBitMask = format.red;
  f.dwGBitMask = format.green;
  f.dwBBitMask = format.blue;
  f.dwRGBAlphaBitMask = format.alpha;
  return request;
}

void HandlerGame::SetUp() { record_ = &recordDirectDraw(); }

void HandlerGame::TearDown() {
  platform::observeOpens(nullptr);
  dropTextureState();
  inside_.reset();
  recordDirectDraw();  // the surfaces left go before the next test
}

void HandlerGame::startModule(const std::string& catalogue) {
  folder_.write("textures/config.cfg", catalogue);
  inside_.emplace(folder_.path());
  buildTextureState();
  opened = 0;
  platform::observeOpens(&countOpen);
}

void HandlerGame::writeTexture(const std::string& name, const Pixels& pixels) {
  folder_.write("textures/" + name, textureFileBytes(pixels));
}

int HandlerGame::opens() const { return opened.load(); }

IDirectDrawSurface* HandlerGame::create(DDSURFACEDESC& asked) {
  IDirectDrawSurface* made = nullptr;
  if (!SUCCEEDED(onCreateSurface(kDirectDraw, &asked, &made, nullptr))) return nullptr;
  return made;
}

IDirectDrawSurface* HandlerGame::createTexture(const Format& format, DWORD side) {
  DDSURFACEDESC request = surfaceRequest(side, format);
  return create(request);
}

HRESULT HandlerGame::lock(IDirectDrawSurface* surface, DDSURFACEDESC& description, RECT* rectangle,
                          DWORD flags) {
  description = DDSURFACEDESC{};
  description.dwSize = sizeof description;
  return platform::surfaceLock(surface, &description, flags, rectangle);
}

HRESULT HandlerGame::unlock(IDirectDrawSurface* surface) {
  return platform::surfaceUnlock(surface);
}

ULONG HandlerGame::release(IDirectDrawSurface* surface) {
  return platform::surfaceRelease(surface);
}

void HandlerGame::draw(IDirectDrawSurface* surface, const GamePicture& picture) {
  DDSURFACEDESC description;
  ASSERT_EQ(lock(surface, description), DD_OK);
  const auto row = static_cast<std::size_t>(picture.side * picture.bytes);
  for (int y = 0; y < picture.side; ++y) {
    std::memcpy(static_cast<unsigned char*>(description.lpSurface) + y * description.lPitch,
                &picture.pixels[y * row], row);
  }
  ASSERT_EQ(unlock(surface), DD_OK);
}

Pixels HandlerGame::readBack(IDirectDrawSurface* surface, int side, int bytes) {
  DDSURFACEDESC description;
  if (lock(surface, description, nullptr, DDLOCK_WAIT | DDLOCK_READONLY) != DD_OK) return {};
  const auto row = static_cast<std::size_t>(side * bytes);
  Pixels shown(row * static_cast<std::size_t>(side));
  for (int y = 0; y < side; ++y) {
    std::memcpy(&shown[y * row],
                static_cast<const unsigned char*>(description.lpSurface) + y * description.lPitch,
                row);
  }
  unlock(surface);
  return shown;
}

DoubleSurface* HandlerGame::viewOf(IDirectDrawSurface* game) {
  const FoundView found = textureState().views.find(game);
  return found ? doubleOf(found.viewPointer()) : nullptr;
}

}  // namespace testing_support
