#pragma once
// A picture's 8-bit RGBA pixels in a surface's own format, by its masks: each channel rounded
// to the nearest level of its width, as texlift convert rounds, the alpha into the alpha bits
// (one bit for 1-5-5-5, four for 4-4-4-4), and a channel the surface lacks left out.
#include "platform/directdraw.h"
#include "replace/mip_levels.h"

// side x side pixels of rgba, rows side * 4 bytes apart, into out's of 16, 24 or 32 bits.
void packPicture(const unsigned char* rgba, int side, const PixelMasks& masks, void* out,
                 LONG pitch) noexcept;
