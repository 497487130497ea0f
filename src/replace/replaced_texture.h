#pragma once
// A catalogued texture whose file opens: the file's 1024x1024 picture copied into the
// surface Direct3D draws, in the surface's own pixel format.
#include "platform/directdraw.h"
#include "replace/mip_levels.h"

// Copies the file into the texture, rows texturePitch bytes apart: a bitmap as it stands into
// 16-bit pixels, by the masks into 32-bit ones (opaque: bitmaps hold no alpha); a PNG, by its
// extension, as replaced_picture makes it. False, the texture untouched, when the file does
// not open or memory for a conversion runs out; a file of the wrong form takes the fatal stop.
bool replaceTexture(const char* path, void* texture, LONG texturePitch,
                    const PixelMasks& masks) noexcept;

// One 16-bit pixel of the given masks as a pixel of the other format, each channel rounded
// to the nearest value of its width; a channel the source lacks is full.
DWORD convertPixel(DWORD pixel, const PixelMasks& from, const PixelMasks& to) noexcept;
