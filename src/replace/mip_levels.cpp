#include "replace/mip_levels.h"

#include <cstring>
#include <utility>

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

namespace {

// The per-pixel average, for formats whose channels lie too close for whole words.
void halvePixels(const void* above, LONG abovePitch, void* level, LONG levelPitch, int side,
                 const PixelMasks& m) {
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

// Whole words: the channels split in two sets, every other one by position, so that each
// channel of a set has two free bits above it, room for the sum of four. A set's four pixels
// are added in one word, a rounding half of each channel with them, and shifted down by two.
struct ChannelSets {
  DWORD even;       // the first, third channel from the lowest
  DWORD odd;        // the second and fourth, shifted down by oddShift
  int oddShift;     // 32-bit pixels only
  DWORD evenHalf;   // 2 in each channel of the set: the rounding
  DWORD oddHalf;
  DWORD untouched;  // bits of no channel, kept from the first pixel
};

int lowestBit(DWORD mask) { return __builtin_ctz(mask); }
int endOf(DWORD mask) { return 32 - __builtin_clz(mask); }

bool setsOf(const PixelMasks& m, ChannelSets& sets) {
  DWORD channels[4] = {m.red, m.green, m.blue, m.alpha};
  int count = m.alpha != 0 ? 4 : 3;
  for (int i = 0; i < count; ++i) {
    for (int j = i + 1; j < count; ++j) {
      if (channels[j] < channels[i]) std::swap(channels[i], channels[j]);
    }
  }
  sets = {};
  for (int i = 0; i < count; ++i) {
    DWORD& set = i % 2 == 0 ? sets.even : sets.odd;
    DWORD& half = i % 2 == 0 ? sets.evenHalf : sets.oddHalf;
    if (i >= 2 && lowestBit(channels[i]) - endOf(channels[i - 2]) < 2) return false;
    set |= channels[i];
    half |= DWORD{2} << lowestBit(channels[i]);
  }
  // In 32 bits the top set's sum would not fit; 16-bit pixels are summed in a 32-bit word.
  sets.oddShift = m.bits == 32 ? lowestBit(sets.odd) : 0;
  sets.odd >>= sets.oddShift;
  sets.oddHalf >>= sets.oddShift;
  sets.untouched = ~(m.red | m.green | m.blue | m.alpha) & (m.bits == 16 ? 0xFFFFu : ~DWORD{0});
  return endOf(sets.even) <= 30 && endOf(sets.odd) <= 30;
}

DWORD wordAt(const unsigned char* at) {
  DWORD word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// 16-bit pixels: a pixel's two above in each row are one word. Formats whose every bit is
// a channel's skip the bits of none.
template <bool KeepsUntouched>
void halveWords16(const void* above, LONG abovePitch, void* level, LONG levelPitch, int side,
                  const ChannelSets& s) {
  for (int y = 0; y < side; ++y) {
    const auto* top = static_cast<const unsigned char*>(above) + 2 * y * abovePitch;
    const unsigned char* bottom = top + abovePitch;
    auto* out = static_cast<unsigned char*>(level) + y * levelPitch;
    for (int x = 0; x < side; ++x) {
      const DWORD t = wordAt(top + 4 * x), b = wordAt(bottom + 4 * x);
      const DWORD even = (t & s.even) + ((t >> 16) & s.even) + (b & s.even) +
                         ((b >> 16) & s.even) + s.evenHalf;
      const DWORD odd = (t & s.odd) + ((t >> 16) & s.odd) + (b & s.odd) + ((b >> 16) & s.odd) +
                        s.oddHalf;
      DWORD value = ((even >> 2) & s.even) | ((odd >> 2) & s.odd);
      if constexpr (KeepsUntouched) value |= t & s.untouched;
      const auto pixel = static_cast<std::uint16_t>(value);
      std::memcpy(out + 2 * x, &pixel, 2);
    }
  }
}

// 32-bit pixels; Shift, where not 0, is the upper set's shift known at compile time.
template <bool KeepsUntouched, int Shift>
void halveWords32(const void* above, LONG abovePitch, void* level, LONG levelPitch, int side,
                  const ChannelSets& s) {
  const int shift = Shift != 0 ? Shift : s.oddShift;
  for (int y = 0; y < side; ++y) {
    const auto* top = static_cast<const unsigned char*>(above) + 2 * y * abovePitch;
    const unsigned char* bottom = top + abovePitch;
    auto* out = static_cast<unsigned char*>(level) + y * levelPitch;
    for (int x = 0; x < side; ++x) {
      const DWORD a = wordAt(top + 8 * x), b = wordAt(top + 8 * x + 4);
      const DWORD c = wordAt(bottom + 8 * x), d = wordAt(bottom + 8 * x + 4);
      const DWORD even = (a & s.even) + (b & s.even) + (c & s.even) + (d & s.even) + s.evenHalf;
      const DWORD odd = ((a >> shift) & s.odd) + ((b >> shift) & s.odd) +
                        ((c >> shift) & s.odd) + ((d >> shift) & s.odd) + s.oddHalf;
      DWORD value = ((even >> 2) & s.even) | (((odd >> 2) & s.odd) << shift);
      if constexpr (KeepsUntouched) value |= a & s.untouched;
      std::memcpy(out + 4 * x, &value, 4);
    }
  }
}

}  // namespace

void halveLevel(const void* above, LONG abovePitch, void* level, LONG levelPitch, int side,
                const PixelMasks& m) noexcept {
  ChannelSets sets;
  if (!setsOf(m, sets)) return halvePixels(above, abovePitch, level, levelPitch, side, m);
  const bool untouched = sets.untouched != 0;
  if (m.bits == 16) {
    const auto halve = untouched ? halveWords16<true> : halveWords16<false>;
    return halve(above, abovePitch, level, levelPitch, side, sets);
  }
  // Eight-bit channels, the usual 32-bit pixels, shift their upper set by eight.
  const auto halve = sets.oddShift == 8
                         ? (untouched ? halveWords32<true, 8> : halveWords32<false, 8>)
                         : (untouched ? halveWords32<true, 0> : halveWords32<false, 0>);
  halve(above, abovePitch, level, levelPitch, side, sets);
}
