#pragma once
// The game's texture format for surfaces asked of a real DirectDraw: 16-bit 1-5-5-5, as the
// tests' pictures are drawn, whatever the display's own format.
#include <windows.h>
#include <ddraw.h>

namespace testing_support {

inline void describeTextureFormat(DDPIXELFORMAT& format) {
  format = DDPIXELFORMAT{};
  format.dwSize = sizeof format;
  format.dwFlags = DDPF_RGB;
  format.dwRGBBitCount = 16;
  format.dwRBitMask = 0x7C00;
  format.dwGBitMask = 0x03E0;
  format.dwBBitMask = 0x001F;
}

}  // namespace testing_support
