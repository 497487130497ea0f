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

void enlargeCorner(void* pixels, long pitch, int bytesPerPixel) noexcept {
  if (pitch == kTexturePitch && bytesPerPixel == 2) return enlargeCorner(pixels);
  constexpr int kScale = kTextureSide / kSourceSide;
  auto* surface = static_cast<unsigned char*>(pixels);
  const auto bytes = static_cast<std::size_t>(bytesPerPixel);
  // From the last source row up, each set aside first, as above.
  for (int row = kSourceSide - 1; row >= 0; --row) {
    unsigned char source[kSourceSide * 4];
    std::memcpy(source, surface + row * pitch, kSourceSide * bytes);
    unsigned char* first = surface + static_cast<long>(row) * kScale * pitch;
    for (int x = 0; x < kSourceSide * kScale; ++x) {
      std::memcpy(first + x * bytes, source + (x / kScale) * bytes, bytes);
    }
    for (int copy = 1; copy < kScale; ++copy) {
      std::memcpy(first + copy * pitch, first, kTextureSide * bytes);
    }
  }
}

namespace {

// Two 16-bit pixels to a read, `pixels` of them (an even count): each word gives the four
// words of their eight. Out of line: inlined into the row loop, the same instructions ran a
// fifth slower with the texture out of the cache (eight textures a frame, under Wine).
[[gnu::noinline]] void widenPairs(const unsigned char* source, int pixels, unsigned char* to) {
  for (int x = 0; x < 2 * pixels; x += 4) {
    std::uint32_t two;
    std::memcpy(&two, source + x, 4);
    const std::uint32_t left = (two & 0xFFFFu) | (two << 16);
    const std::uint32_t right = (two >> 16) | (two & 0xFFFF0000u);
    unsigned char* out = to + 4 * x;
    std::memcpy(out, &left, 4);
    std::memcpy(out + 4, &left, 4);
    std::memcpy(out + 8, &right, 4);
    std::memcpy(out + 12, &right, 4);
  }
}

}  // namespace

void enlargePicture(const void* picture, long pitch, int side, int bytesPerPixel, void* texture,
                    long texturePitch) noexcept {
  constexpr int kScale = kTextureSide / kSourceSide;
  const auto* from = static_cast<const unsigned char*>(picture);
  auto* to = static_cast<unsigned char*>(texture);
  const std::size_t rowBytes = static_cast<std::size_t>(side) * kScale * bytesPerPixel;
  for (int y = 0; y < side; ++y) {
    const unsigned char* source = from + y * pitch;
    unsigned char* first = to + static_cast<long>(y) * kScale * texturePitch;
    if (bytesPerPixel == 2) {
      const int x = side & ~1;
      widenPairs(source, x, first);
      if (x < side) {
        std::uint16_t p;
        std::memcpy(&p, source + 2 * x, 2);
        const std::uint32_t twice = p * 0x10001u;
        std::memcpy(first + x * 8, &twice, 4);
        std::memcpy(first + x * 8 + 4, &twice, 4);
      }
    } else if (bytesPerPixel == 4) {
      for (int x = 0; x < side; ++x) {
        std::uint32_t p;
        std::memcpy(&p, source + 4 * x, 4);
        for (int i = 0; i < kScale; ++i) std::memcpy(first + x * 16 + 4 * i, &p, 4);
      }
    } else {
      for (int x = 0; x < side; ++x) {
        for (int i = 0; i < kScale; ++i) {
          std::memcpy(first + (x * kScale + i) * bytesPerPixel, source + x * bytesPerPixel,
                      static_cast<std::size_t>(bytesPerPixel));
        }
      }
    }
    for (int copy = 1; copy < kScale; ++copy) {
      std::memcpy(first + copy * texturePitch, first, rowBytes);
    }
  }
}
