/*
 * Works out a smaller mipmap level from the one above it, channel by channel under the format's
 * bit masks. masksOf draws the masks from a DirectDraw description, canAverage decides whether the
 * arithmetic fits them, and halveLevel then relies on that answer without testing again.
 */
#include "replace/mip_levels.h"

#include <cstring>

namespace {

constexpr DWORD kRgb = 0x40;                // DDPF_RGB
constexpr DWORD kAlphaPixels = 0x1;         // DDPF_ALPHAPIXELS

bool isRun(DWORD mask) {
  // An absent alpha channel has mask 0 and must pass.
  if (mask == 0) return true;
  while ((mask & 1) == 0) mask >>= 1;
  // A run moved down to bit 0 shares no bit with itself plus one: 0x7C00 becomes 0x1F, and 0x1F &
  // 0x20 is 0. A gap shows: 0x5 & 0x6 is 4.
  return (mask & (mask + 1)) == 0;
}

DWORD pixelAt(const unsigned char* row, int x, DWORD bytes) {
  if (bytes == 2) {
    std::uint16_t p;
    std::memcpy(&p, row + 2 * x, 2);
    return p;
  }
  DWORD p;
  std::memcpy(&p, row + 4 * x, 4);
  return p;
}

void putPixel(unsigned char* row, int x, DWORD bytes, DWORD value) {
  if (bytes == 2) {
    const auto p = static_cast<std::uint16_t>(value);
    std::memcpy(row + 2 * x, &p, 2);
  } else {
    std::memcpy(row + 4 * x, &value, 4);
  }
}

// The rounded average of one channel of four pixels.
DWORD averaged(DWORD mask, DWORD a, DWORD b, DWORD c, DWORD d) {
  // A mask of 0 has no lowest set bit for the search below to stop at.
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const DWORD m = mask >> shift;
  // Channels are summed at bit 0, and adding 2 rounds the quarter: 31, 31, 30 and 30 give 124 / 4
  // = 31. A one-bit alpha set in two of four pixels gives 4 / 4 = 1, in one pixel 3 / 4 = 0.
  const DWORD sum = ((a >> shift) & m) + ((b >> shift) & m) + ((c >> shift) & m) +
                    ((d >> shift) & m);
  return ((sum + 2) / 4) << shift;
}

}  // namespace

PixelMasks masksOf(const DDPIXELFORMAT& format) noexcept {
  if ((format.dwFlags & kRgb) == 0) return {};
  return {format.dwRGBBitCount, format.dwRBitMask, format.dwGBitMask, format.dwBBitMask,
          (format.dwFlags & kAlphaPixels) != 0 ? format.dwRGBAlphaBitMask : 0};
}

bool canAverage(const PixelMasks& m) noexcept {
  if (m.bits != 16 && m.bits != 32) return false;
  if (m.red == 0 || m.green == 0 || m.blue == 0) return false;
  const DWORD all = m.red | m.green | m.blue | m.alpha;
  // putPixel would cut off bits above the sixteenth.
  if (m.bits == 16 && (all >> 16) != 0) return false;
  const DWORD sum = m.red + m.green + m.blue + m.alpha;
  return sum == all && isRun(m.red) && isRun(m.green) && isRun(m.blue) && isRun(m.alpha);
}

void halveLevel(const void* above, LONG abovePitch, void* level, LONG levelPitch, int side,
                const PixelMasks& m) noexcept {
  const DWORD bytes = m.bits / 8;
  const DWORD masks[] = {m.red, m.green, m.blue, m.alpha};
  const DWORD untouched = ~(m.red | m.green | m.blue | m.alpha);
  for (int y = 0; y < side; ++y) {
    const auto* top = static_cast<const unsigned char*>(above) + 2 * y * abovePitch;
    const unsigned char* bottom = top + abovePitch;
    auto* out = static_cast<unsigned char*>(level) + y * levelPitch;
    for (int x = 0; x < side; ++x) {
      const DWORD a = pixelAt(top, 2 * x, bytes), b = pixelAt(top, 2 * x + 1, bytes);
      const DWORD c = pixelAt(bottom, 2 * x, bytes), d = pixelAt(bottom, 2 * x + 1, bytes);
      DWORD value = a & untouched;  // bits of no channel are kept as the first pixel has them
      for (const DWORD mask : masks) value |= averaged(mask, a, b, c, d);
      putPixel(out, x, bytes, value);
    }
  }
}
