#pragma once
// What the player learns from texlift.log of the textures the module could not do its whole
// job on: how many were left at the game's own size for want of address space, and mipmap
// chains whose pixel format it cannot average. A line now and then, never one a texture.
#include "replace/mip_levels.h"

// One more texture left at its own size: said at the first, the second, the fourth and so
// on, and once more when the module goes.
void noteLeftAtOwnSize() noexcept;
void noteLeftAtOwnSizeInAll() noexcept;
int leftAtOwnSizeSoFar() noexcept;

// A mipmap chain whose smaller levels stay as the game draws them; said once a format.
void noteUnreadableLevels(const PixelMasks& masks) noexcept;
