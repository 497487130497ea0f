// The double's blits: rectangles of the source stretched to the target's as DirectDraw's
// nearest-pixel stretch does, a colour fill, and the source's colour key.
#include <cstring>
#include <vector>

#include "ddraw_double.h"

namespace testing_support {
namespace {

DWORD pixelValue(const unsigned char* pixel, int bytes) {
  DWORD value = 0;
  std::memcpy(&value, pixel, static_cast<std::size_t>(bytes));
  return value;
}

bool keyedOut(DWORD value, const DDCOLORKEY& key) {
  return value >= key.dwColorSpaceLowValue && value <= key.dwColorSpaceHighValue;
}

}  // namespace

void DoubleSurface::copyFrom(DoubleSurface& source, const RECT& from, const RECT& to, bool keyed,
                             DDCOLORKEY key) {
  const int bytes = bytesPerPixel();
  const LONG fromWidth = from.right - from.left;
  const LONG fromHeight = from.bottom - from.top;
  const LONG toWidth = to.right - to.left;
  const LONG toHeight = to.bottom - to.top;
  // The source rectangle first, so that a blit within one surface reads it unchanged.
  std::vector<unsigned char> copied(static_cast<std::size_t>(fromWidth * fromHeight * bytes));
  for (LONG y = 0; y < fromHeight; ++y) {
    std::memcpy(&copied[static_cast<std::size_t>(y * fromWidth * bytes)],
                source.at(from.left, from.top + y), static_cast<std::size_t>(fromWidth * bytes));
  }
  for (LONG y = 0; y < toHeight; ++y) {
    const LONG sourceY = y * fromHeight / toHeight;
    for (LONG x = 0; x < toWidth; ++x) {
      const LONG sourceX = x * fromWidth / toWidth;
      const unsigned char* pixel =
          &copied[static_cast<std::size_t>((sourceY * fromWidth + sourceX) * bytes)];
      if (keyed && keyedOut(pixelValue(pixel, bytes), key)) continue;
      std::memcpy(at(to.left + x, to.top + y), pixel, static_cast<std::size_t>(bytes));
    }
  }
}

HRESULT DoubleSurface::blt(RECT* targetRectangle, DoubleSurface* source, RECT* sourceRectangle,
                           DWORD flags, const BltEffects* effects) {
  ++bltCalls;
  if (lost || (source != nullptr && source->lost)) return DDERR_SURFACELOST;
  if (isLocked() || (source != nullptr && source->isLocked())) return DDERR_SURFACEBUSY;
  const RECT whole{0, 0, static_cast<LONG>(shape_.width), static_cast<LONG>(shape_.height)};
  const RECT to = targetRectangle != nullptr ? *targetRectangle : whole;
  if (!inside(to)) return kInvalidRect;
  if ((flags & kBltColourFill) != 0) {
    if (effects == nullptr) return DDERR_INVALIDPARAMS;
    for (LONG y = to.top; y < to.bottom; ++y) {
      for (LONG x = to.left; x < to.right; ++x) {
        std::memcpy(at(x, y), &effects->dwFillColor, static_cast<std::size_t>(bytesPerPixel()));
      }
    }
    return DD_OK;
  }
  if (source == nullptr) return DDERR_INVALIDPARAMS;
  const RECT sourceWhole{0, 0, static_cast<LONG>(source->shape_.width),
                         static_cast<LONG>(source->shape_.height)};
  const RECT from = sourceRectangle != nullptr ? *sourceRectangle : sourceWhole;
  if (!source->inside(from)) return kInvalidRect;
  if (source->shape_.bitsPerPixel != shape_.bitsPerPixel) return kUnsupported;
  DDCOLORKEY key{};
  bool keyed = false;
  if ((flags & kBltKeySourceOverride) != 0) {
    if (effects == nullptr) return DDERR_INVALIDPARAMS;
    key = effects->ddckSrcColorkey;
    keyed = true;
  } else if ((flags & kBltKeySource) != 0) {
    if (!source->hasSourceKey_) return kNoColourKey;
    key = source->sourceKey_;
    keyed = true;
  }
  copyFrom(*source, from, to, keyed, key);
  return DD_OK;
}

HRESULT DoubleSurface::bltFast(DWORD x, DWORD y, DoubleSurface* source, RECT* sourceRectangle,
                               DWORD flags) {
  ++bltCalls;
  if (source == nullptr) return DDERR_INVALIDPARAMS;
  if (lost || source->lost) return DDERR_SURFACELOST;
  if (isLocked() || source->isLocked()) return DDERR_SURFACEBUSY;
  const RECT sourceWhole{0, 0, static_cast<LONG>(source->shape_.width),
                         static_cast<LONG>(source->shape_.height)};
  const RECT from = sourceRectangle != nullptr ? *sourceRectangle : sourceWhole;
  if (!source->inside(from)) return kInvalidRect;
  const RECT to{static_cast<LONG>(x), static_cast<LONG>(y),
                static_cast<LONG>(x) + from.right - from.left,
                static_cast<LONG>(y) + from.bottom - from.top};
  if (!inside(to)) return kInvalidRect;
  if (source->shape_.bitsPerPixel != shape_.bitsPerPixel) return kUnsupported;
  const bool keyed = (flags & kBltFastSourceKey) != 0;
  if (keyed && !source->hasSourceKey_) return kNoColourKey;
  copyFrom(*source, from, to, keyed, source->sourceKey_);
  return DD_OK;
}

}  // namespace testing_support
