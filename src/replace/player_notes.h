#pragma once
// What the player can learn from texlift.log of the textures the module could not do its
// whole job on: how many were left at the game's own size for want of address space, and
// mipmap chains whose pixel format it cannot average.

// One more texture left at its own size.
void noteLeftAtOwnSize() noexcept;
int texturesLeftAtOwnSize() noexcept;

// A mipmap chain whose smaller levels stay as the game draws them.
void noteUnreadableLevels() noexcept;
