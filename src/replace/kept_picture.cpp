#include "replace/kept_picture.h"

#include <cstddef>
#include <cstring>

#include "replace/texture_constants.h"

namespace {

// Inlined, so that row sizes known at compile time become the compiler's own copies and
// fills: the C runtime's, for a size known only at run time, take three times as long under
// Wine.
[[gnu::always_inline]] inline void placeRows(const unsigned char* from, long pitch, int side,
                                             unsigned char* to, long texturePitch,
                                             int textureSide, std::size_t pictureRow,
                                             std::size_t textureRow) {
  for (int y = 0; y < textureSide; ++y) {
    unsigned char* row = to + static_cast<long>(y) * texturePitch;
    if (y < side) {
      std::memcpy(row, from + static_cast<long>(y) * pitch, pictureRow);
      std::memset(row + pictureRow, 0, textureRow - pictureRow);
    } else {
      std::memset(row, 0, textureRow);
    }
  }
}

}  // namespace

void placePicture(const void* picture, long pitch, int side, int bytesPerPixel, void* texture,
                  long texturePitch, int textureSide) noexcept {
  const auto* from = static_cast<const unsigned char*>(picture);
  auto* to = static_cast<unsigned char*>(texture);
  if (side == kSourceSide && textureSide == kTextureSide && bytesPerPixel == 2) {
    return placeRows(from, pitch, kSourceSide, to, texturePitch, kTextureSide, kSourceSide * 2,
                     kTextureSide * 2);
  }
  if (side == kSourceSide && textureSide == kTextureSide && bytesPerPixel == 4) {
    return placeRows(from, pitch, kSourceSide, to, texturePitch, kTextureSide, kSourceSide * 4,
                     kTextureSide * 4);
  }
  placeRows(from, pitch, side, to, texturePitch, textureSide,
            static_cast<std::size_t>(side) * bytesPerPixel,
            static_cast<std::size_t>(textureSide) * bytesPerPixel);
}
