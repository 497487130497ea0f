#include "replace/kept_picture.h"

#include <cstddef>
#include <cstring>

void placePicture(const void* picture, long pitch, int side, int bytesPerPixel, void* texture,
                  long texturePitch, int textureSide) noexcept {
  const auto* from = static_cast<const unsigned char*>(picture);
  auto* to = static_cast<unsigned char*>(texture);
  const std::size_t pictureRow = static_cast<std::size_t>(side) * bytesPerPixel;
  const std::size_t textureRow = static_cast<std::size_t>(textureSide) * bytesPerPixel;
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
