#include "replace/stretch.h"

#include <cstdint>
#include <cstring>

#include "replace/texture_constants.h"

void enlargeCorner(void* pixels) noexcept {
  constexpr int kScale = kTextureSide / kSourceSide;
  auto* surface = static_cast<unsigned char*>(pixels);
  // From the last source row up: the rows a source row is written to lie at or below it,
  // and every source row below it has been used already. Row 0 is its own first
  // destination, so each source row is set aside before anything is written.
  for (int row = kSourceSide - 1; row >= 0; --row) {
    std::uint16_t source[kSourceSide];
    std::memcpy(source, surface + row * kTexturePitch, sizeof source);
    // The first of its four rows, two pixels to a store; the other three are copies of it.
    unsigned char* first = surface + row * kScale * kTexturePitch;
    for (int x = 0; x < kSourceSide; ++x) {
      const std::uint32_t twice = source[x] * 0x10001u;
      std::memcpy(first + x * 8, &twice, sizeof twice);
      std::memcpy(first + x * 8 + 4, &twice, sizeof twice);
    }
    for (int copy = 1; copy < kScale; ++copy) {
      std::memcpy(first + copy * kTexturePitch, first, kTexturePitch);
    }
  }
}
