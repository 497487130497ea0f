#include "replace/stretch.h"

#include <cstdint>
#include <cstring>

#include "replace/texture_constants.h"

void enlargeCorner(void* pixels) noexcept {
  constexpr int kScale = kTextureSide / kSourceSide;
  auto* surface = static_cast<unsigned char*>(pixels);
  // From the last source row up: the rows a source row is written to lie at or below it,
  // and every source row below it has been used already.
  for (int row = kSourceSide - 1; row >= 0; --row) {
    std::uint16_t source[kSourceSide];
    std::memcpy(source, surface + row * kTexturePitch, sizeof source);
    std::uint16_t wide[kTextureSide];
    for (int x = 0; x < kTextureSide; ++x) wide[x] = source[x / kScale];
    for (int copy = 0; copy < kScale; ++copy) {
      std::memcpy(surface + (row * kScale + copy) * kTexturePitch, wide, sizeof wide);
    }
  }
}
