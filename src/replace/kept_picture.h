#pragma once
// A catalogued texture whose file does not open keeps the game's picture as a fresh surface
// holds it: in the top-left corner, everything else zero.

// The game's side x side picture, rows pitch bytes apart, into the corner of a texture of
// textureSide x textureSide, rows texturePitch bytes apart, the rest of it cleared.
void placePicture(const void* picture, long pitch, int side, int bytesPerPixel, void* texture,
                  long texturePitch, int textureSide) noexcept;
