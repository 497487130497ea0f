/*
 * Computes the demo's pictures as 16-bit pixel arrays and converts them for files. Bricks,
 * checkerboard and gradient come from arithmetic on each pixel's position, so they are the same on
 * every run; lettering is drawn by GDI in a bitmap section that the pixels are copied into and
 * back out of. toRgb widens the result to 8 bits a channel, and writeBmp builds its file from
 * that.
 */
#include "textures.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

namespace demo {

const Texture kTextures[3] = {
    {"brick_wall", "brick wall"},
    {"checkerboard", "checkerboard"},
    {"lettering", "gradient with lettering"},
};

namespace {

// Channels run from 0 to 31 and wrap beyond it, 32 becoming 0. rgb(30, 30, 28) gives 0x7BDC.
std::uint16_t rgb(int r, int g, int b) {
  return static_cast<std::uint16_t>((r & 31) << 10 | (g & 31) << 5 | (b & 31));
}

// A hash of the position, not a random number: one place always gets one value. The shifts bring
// high bits down to the low ones, which the remainders taken by brickWall lean on.
std::uint32_t noise(int x, int y) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Bricks of 64 x 32 pixels at 256, scaled by `scale`; the sharp one has finer mortar,
// speckled faces and a different clay.
Pixels16 brickWall(int side, int scale, bool sharp) {
  Pixels16 pixels(static_cast<std::size_t>(side) * side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const int row = y / (32 * scale);
      // Odd rows move by half a brick: at scale 1, x = 40 in row 1 becomes (40 + 32) % 64 = 8.
      const int shifted = (x + (row % 2) * 32 * scale) % (64 * scale);
      // At scale 4 the sharp wall's mortar is 6 pixels wide, where plain mortar would be 12.
      const int mortar = sharp ? 2 * scale - 2 : 3 * scale;
      std::uint16_t value;
      if (y % (32 * scale) < mortar || shifted < mortar) {
        value = sharp ? rgb(21, 21, 19) : rgb(24, 24, 22);
      } else if (sharp) {
        // speck varies by pixel and brick by whole brick. Red peaks at 13 + 4 + 2 = 19, well below
        // the 31 where rgb wraps.
        const int speck = static_cast<int>(noise(x, y) % 6);
        const int column = (x + (row % 2) * 32 * scale) / (64 * scale);
        const int brick = static_cast<int>(noise(column, row) % 5);
        value = rgb(13 + brick + speck / 2, 5 + speck / 3, 4 + brick / 2);
      } else {
        const int grain = (x * 7 + y * 13) % 5;
        value = rgb(20 + grain, 7 + grain / 2, 4);
      }
      pixels[static_cast<std::size_t>(y) * side + x] = value;
    }
  }
  return pixels;
}

// Words written with GDI into 16-bit pixels, so the demo's lettering is a real font.
void letter(Pixels16& pixels, int side, const char* text, int height, COLORREF colour) {
  // A 16-bit BI_RGB bitmap is 5-5-5 as well, and an even side leaves its rows unpadded, so whole
  // pictures can be copied with memcpy.
  const BITMAPINFO info = topDownBitmap(side, side, 16);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // Without a section the picture simply stays unlettered.
  if (section == nullptr) return;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, section);
  std::memcpy(bits, pixels.data(), pixels.size() * 2);
  HFONT font = boldFont(height, NONANTIALIASED_QUALITY);
  HGDIOBJ previousFont = SelectObject(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  RECT all = {0, 0, side, side};
  DrawTextA(dc, text, -1, &all, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  // The text must have reached bits before it is copied back.
  GdiFlush();
  std::memcpy(pixels.data(), bits, pixels.size() * 2);
  SelectObject(dc, previousFont);
  DeleteObject(font);
  SelectObject(dc, previous);
  DeleteDC(dc);
  DeleteObject(section);
}

}  // namespace

BITMAPINFO topDownBitmap(int width, int height, int bitsPerPixel) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the first row in memory the top one.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// The caller owns the font and must delete it.
HFONT boldFont(int height, DWORD quality) {
  return CreateFontA(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, quality, DEFAULT_PITCH | FF_SWISS,
                     "Tahoma");
}

Pixels16 drawTexture(int index) {
  constexpr int side = 256;
  if (index == 0) return brickWall(side, 1, false);
  Pixels16 pixels(static_cast<std::size_t>(side) * side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // Squares are 32 pixels wide. In the gradient, x = 255 gives red 31 and blue 31 - 25 = 6, so
      // no channel leaves 0 to 31.
      pixels[static_cast<std::size_t>(y) * side + x] =
          index == 1 ? (((x / 32 + y / 32) % 2 == 0) ? rgb(30, 30, 28) : rgb(3, 6, 14))
                     : rgb(x / 8, 6 + y / 16, 31 - x / 10);
    }
  }
  if (index == 2) letter(pixels, side, "texlift", 56, RGB(255, 240, 120));
  return pixels;
}

Pixels16 drawSharpBrickWall() {
  Pixels16 pixels = brickWall(1024, 4, true);
  letter(pixels, 1024, "1024 x 1024", 120, RGB(250, 250, 250));
  return pixels;
}

std::vector<unsigned char> toRgb(const std::uint16_t* pixels, int width, int height, int pitchPixels) {
  std::vector<unsigned char> out(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint16_t v = pixels[static_cast<std::size_t>(y) * pitchPixels + x];
      unsigned char* p = &out[(static_cast<std::size_t>(y) * width + x) * 3];
      const int r = v >> 10 & 31, g = v >> 5 & 31, b = v & 31;
      // Repeating the top bits at the bottom stretches 0 to 31 over the full 0 to 255: 31 gives
      // 248 | 7 = 255, 16 gives 128 | 4 = 132.
      p[0] = static_cast<unsigned char>(r << 3 | r >> 2);
      p[1] = static_cast<unsigned char>(g << 3 | g >> 2);
      p[2] = static_cast<unsigned char>(b << 3 | b >> 2);
    }
  }
  return out;
}

bool writeBmp(const std::string& path, const Pixels16& pixels, int side) {
  const std::vector<unsigned char> rgbBytes = toRgb(pixels.data(), side, side, side);
  const std::size_t rowBytes = static_cast<std::size_t>(side) * 3;  // a multiple of 4 here
  // 54 is the 14-byte file header plus the 40-byte info header. Fields not put below stay zero,
  // which for compression means none.
  std::vector<unsigned char> file(54 + rowBytes * side);
  auto put = [&](std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<unsigned char>(value >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put(2, static_cast<std::uint32_t>(file.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(side), 4);
  put(22, static_cast<std::uint32_t>(side), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < side; ++y) {  // bottom row first, blue first
    for (int x = 0; x < side; ++x) {
      const unsigned char* p = &rgbBytes[(static_cast<std::size_t>(y) * side + x) * 3];
      unsigned char* q = &file[54 + (side - 1 - y) * rowBytes + x * 3];
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
  }
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
  // fclose runs first, so the file is closed even after a short write, and a failed final flush
  // counts as failure.
  return std::fclose(out) == 0 && written;
}

}  // namespace demo
