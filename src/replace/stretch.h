#pragma once

// Repeats each pixel of the 256x256 top-left corner 4x4 over the whole surface, in the
// module's own view of it: 16-bit pixels, 1024 rows of 2,048 bytes.
void enlargeCorner(void* pixels) noexcept;
// The same over 1024 rows pitch bytes apart of pixels of 2, 3 or 4 bytes.
void enlargeCorner(void* pixels, long pitch, int bytesPerPixel) noexcept;

// The game's side x side picture, rows pitch bytes apart, with each pixel repeated 4x4 over
// a texture four times its side, rows texturePitch bytes apart; 2, 3 or 4 bytes a pixel.
void enlargePicture(const void* picture, long pitch, int side, int bytesPerPixel, void* texture,
                    long texturePitch) noexcept;
