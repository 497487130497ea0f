/*
 * Computes 16-bit test pictures and derives from them the surfaces, key texts and texture files
 * that tests compare with. A pixel depends on nothing but the picture's number and its position,
 * so a test can rebuild the expected bytes whenever it needs them. drawPicture fills a 256x256
 * corner, surfaceWithPicture does so on a zeroed surface, and that surface can go on to
 * stretchedCorner or keyOf.
 */
#include "pictures.h"

#include <cstring>

#include "replace/fingerprint.h"
#include "replace/texture_file.h"

namespace testing_support {
namespace {

// Each channel keeps its low 5 bits, so 32 would wrap to 0, and bit 15 stays clear: rgb(31, 31,
// 31) is 0x7FFF.
std::uint16_t rgb(int r, int g, int b) {
  return static_cast<std::uint16_t>((r & 31) << 10 | (g & 31) << 5 | (b & 31));
}

std::uint16_t brick(int x, int y) {
  const int row = y / 32;
  // Odd rows move by half a 64-pixel brick: x = 32 gives 32 at y = 8, inside a brick, but 0 at y =
  // 40, which is mortar.
  const int shifted = (x + (row % 2) * 32) % 64;
  const bool mortar = y % 32 < 3 || shifted < 3;
  if (mortar) return rgb(24, 24, 22);
  const int grain = (x * 7 + y * 13) % 5;
  return rgb(20 + grain, 7 + grain / 2, 4);
}

std::uint16_t checker(int x, int y) {
  return ((x / 32 + y / 32) % 2 == 0) ? rgb(31, 31, 31) : rgb(2, 2, 8);
}

std::uint16_t gradient(int x, int y) {
  const bool stripe = ((x + y) / 16) % 4 == 0;
  return rgb(x / 8, y / 8, stripe ? 31 : 31 - x / 8);
}

}  // namespace

std::uint16_t picturePixel(int picture, int x, int y) {
  switch (picture) {
    case 0: return brick(x, y);
    case 1: return checker(x, y);
    default: return gradient(x, y);
  }
}

void drawPicture(int picture, void* pixels, long pitch) {
  auto* bytes = static_cast<unsigned char*>(pixels);
  for (int y = 0; y < 256; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(bytes + y * pitch);
    for (int x = 0; x < 256; ++x) row[x] = picturePixel(picture, x, y);
  }
}

std::vector<unsigned char> surfaceWithPicture(int picture) {
  std::vector<unsigned char> surface(1024 * 1024 * 2, 0);
  drawPicture(picture, surface.data(), 2048);
  return surface;
}

std::vector<unsigned char> stretchedCorner(const std::vector<unsigned char>& surface) {
  std::vector<unsigned char> result(surface.size());
  for (int y = 0; y < 1024; ++y) {
    for (int x = 0; x < 1024; ++x) {
      // Dividing both coordinates by 4 repeats each pixel 4x4: (5, 9) takes its two bytes from (1,
      // 2).
      std::memcpy(&result[(y * 1024 + x) * 2], &surface[((y / 4) * 1024 + x / 4) * 2], 2);
    }
  }
  return result;
}

std::string keyOf(const std::vector<unsigned char>& surface) {
  char key[kKeyTextSize];
  // The fingerprint is asked for kTextureBytes, so a shorter surface gets an empty key instead of
  // a read past its end.
  if (surface.size() < kTextureBytes) return "";
  writeKeyText(textureFingerprint(surface.data(), kTextureBytes), key);
  return key;
}

std::vector<unsigned char> replacementPixels(unsigned seed) {
  std::vector<unsigned char> pixels(kTextureBytes);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = static_cast<unsigned char>(i * 13 + seed + (i >> 12));
  }
  return pixels;
}

std::string textureFileBytes(const std::vector<unsigned char>& pixels) {
  unsigned char header[kTexturePixelOffset];
  writeTextureFileHeader(header);
  return std::string(reinterpret_cast<char*>(header), sizeof header) +
         std::string(pixels.begin(), pixels.end());
}

}  // namespace testing_support
