#include "replace/replaced_texture.h"

#include <cstring>
#include <memory>
#include <new>

#include "replace/picture_file.h"
#include "replace/replaced_picture.h"
#include "replace/texture_constants.h"
#include "replace/texture_file.h"

namespace {

int shiftOf(DWORD mask) { return mask == 0 ? 0 : __builtin_ctz(mask); }

DWORD scaled(DWORD pixel, DWORD fromMask, DWORD toMask) {
  if (toMask == 0) return 0;
  const DWORD toTop = (toMask >> shiftOf(toMask));
  if (fromMask == 0) return toTop << shiftOf(toMask);
  const DWORD fromTop = fromMask >> shiftOf(fromMask);
  const DWORD value = (pixel & fromMask) >> shiftOf(fromMask);
  return ((value * toTop + fromTop / 2) / fromTop) << shiftOf(toMask);
}

}  // namespace

DWORD convertPixel(DWORD pixel, const PixelMasks& from, const PixelMasks& to) noexcept {
  return scaled(pixel, from.red, to.red) | scaled(pixel, from.green, to.green) |
         scaled(pixel, from.blue, to.blue) | scaled(pixel, 0, to.alpha);
}

bool replaceTexture(const char* path, void* texture, LONG texturePitch,
                    const PixelMasks& masks) noexcept {
  if (namesPicture(path)) return replaceWithPicture(path, texture, texturePitch, masks);
  if (masks.bits == 16 && texturePitch == kTexturePitch) {
    return loadReplacementTexture(path, texture);
  }
  // Zeros where a short file holds no pixels, not what the memory held before.
  const std::unique_ptr<unsigned char[]> file(new (std::nothrow) unsigned char[kTextureBytes]());
  if (file == nullptr) return false;
  PixelMasks fileMasks{};
  switch (readReplacementTexture(path, file.get(), nullptr, &fileMasks)) {
    case TextureFileRead::unopened: return false;
    case TextureFileRead::keptAsItWas: return true;
    case TextureFileRead::read: break;
  }
  auto* to = static_cast<unsigned char*>(texture);
  for (int y = 0; y < kTextureSide; ++y) {
    const unsigned char* row = file.get() + y * kTexturePitch;
    unsigned char* out = to + static_cast<long>(y) * texturePitch;
    if (masks.bits == 16) {
      std::memcpy(out, row, kTexturePitch);
      continue;
    }
    for (int x = 0; x < kTextureSide; ++x) {
      std::uint16_t p;
      std::memcpy(&p, row + 2 * x, 2);
      const DWORD converted = convertPixel(p, fileMasks, masks);
      std::memcpy(out + 4 * x, &converted, 4);
    }
  }
  return true;
}
