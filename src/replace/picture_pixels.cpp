#include "replace/picture_pixels.h"

#include <cstdint>
#include <cstring>

namespace {

// A channel's 256 values as the field in place: v * top / 255 is never half-way between two
// levels, so rounding in integers gives what a rounding of the exact quotient gives.
void fillField(DWORD mask, DWORD (&field)[256]) {
  if (mask == 0) {
    std::memset(field, 0, sizeof field);
    return;
  }
  const int shift = __builtin_ctz(mask);
  const DWORD top = mask >> shift;
  for (DWORD v = 0; v < 256; ++v) field[v] = ((v * top * 2 + 255) / 510 << shift) & mask;
}

}  // namespace

void packPicture(const unsigned char* rgba, int side, const PixelMasks& masks, void* out,
                 LONG pitch) noexcept {
  DWORD fields[4][256];
  fillField(masks.red, fields[0]);
  fillField(masks.green, fields[1]);
  fillField(masks.blue, fields[2]);
  fillField(masks.alpha, fields[3]);
  auto* to = static_cast<unsigned char*>(out);
  for (int y = 0; y < side; ++y, to += pitch) {
    const unsigned char* in = rgba + static_cast<std::size_t>(y) * side * 4;
    if (masks.bits == 16) {
      auto* row = reinterpret_cast<std::uint16_t*>(to);
      for (int x = 0; x < side; ++x, in += 4) {
        row[x] = static_cast<std::uint16_t>(fields[0][in[0]] | fields[1][in[1]] |
                                            fields[2][in[2]] | fields[3][in[3]]);
      }
    } else if (masks.bits == 24) {
      for (int x = 0; x < side; ++x, in += 4) {
        const DWORD pixel = fields[0][in[0]] | fields[1][in[1]] | fields[2][in[2]] | fields[3][in[3]];
        std::memcpy(to + 3 * x, &pixel, 3);
      }
    } else {
      auto* row = reinterpret_cast<std::uint32_t*>(to);
      for (int x = 0; x < side; ++x, in += 4) {
        row[x] = fields[0][in[0]] | fields[1][in[1]] | fields[2][in[2]] | fields[3][in[3]];
      }
    }
  }
}
