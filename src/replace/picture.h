#pragma once
// A picture as a lock hands it out: its pixels, the bytes from one row to the next, its side
// and the bytes of one pixel.
struct Picture {
  const void* pixels;
  long pitch;
  int side;
  int bytesPerPixel;
};
