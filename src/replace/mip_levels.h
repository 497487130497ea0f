#pragma once
// The smaller levels of an enlarged mipmap chain, made from the level above as DirectDraw
// would show them: each pixel the rounded 2x2 average of the four above it, channel by
// channel in the surface's own format, so that a one-bit alpha stays a bit.
#include <cstdint>

#include "platform/directdraw.h"

struct PixelMasks {
  DWORD bits;  // 16 or 32
  DWORD red;
  DWORD green;
  DWORD blue;
  DWORD alpha;  // 0 when the format has none
};

// The format as a description gives it; bits 0 when it is not one of RGB pixels.
PixelMasks masksOf(const DDPIXELFORMAT& format) noexcept;

// True for 16- and 32-bit RGB pixels whose channels are runs of bits that do not overlap.
bool canAverage(const PixelMasks& masks) noexcept;

// Makes the level of side `side` from the level above it, of twice that side.
void halveLevel(const void* above, LONG abovePitch, void* level, LONG levelPitch, int side,
                const PixelMasks& masks) noexcept;
