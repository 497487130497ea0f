#pragma once
// Host device contexts: what a test's surface hands out from GetDC on the host.
#if !defined(_WIN32)

#include <cstdint>

struct HostDeviceContext {
  void* pixels;   // first byte of the top row
  int width;
  int height;
  long pitch;     // bytes from one row to the next
  int bitsPerPixel;
};

#endif
