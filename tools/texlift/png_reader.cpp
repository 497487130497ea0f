#include "png_reader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "deflate.h"

namespace tool {
namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

std::uint32_t bigEndian(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

bool isType(const unsigned char* at, const char* type) { return std::memcmp(at, type, 4) == 0; }

// The predictor of the Paeth filter without a branch: the pixels of real pictures choose
// among the three unpredictably, and a branch missed costs more than the whole choice.
int paeth(int left, int up, int upLeft) {
  const int toLeft = std::abs(up - upLeft);
  const int toUp = std::abs(left - upLeft);
  const int toUpLeft = std::abs(left + up - 2 * upLeft);
  const int notUp = -(toUp > toUpLeft);
  const int upOrUpLeft = (up & ~notUp) | (upLeft & notUp);
  const int notLeft = -((toLeft > toUp) | (toLeft > toUpLeft));
  return (left & ~notLeft) | (upOrUpLeft & notLeft);
}

// One row unfiltered in place against the row above it, already unfiltered (zeros above the
// first); bytes is the row's length without its filter byte. False for an unknown filter.
template <int kPixelBytes>
bool unfilter(unsigned char filter, unsigned char* row, const unsigned char* above,
              std::size_t bytes) {
  switch (filter) {
    case 0: return true;
    case 1:
      for (std::size_t x = kPixelBytes; x < bytes; ++x) {
        row[x] = static_cast<unsigned char>(row[x] + row[x - kPixelBytes]);
      }
      return true;
    case 2:
      for (std::size_t x = 0; x < bytes; ++x) row[x] = static_cast<unsigned char>(row[x] + above[x]);
      return true;
    case 3:
      for (std::size_t x = 0; x < kPixelBytes; ++x) {
        row[x] = static_cast<unsigned char>(row[x] + (above[x] >> 1));
      }
      for (std::size_t x = kPixelBytes; x < bytes; ++x) {
        row[x] = static_cast<unsigned char>(row[x] + ((row[x - kPixelBytes] + above[x]) >> 1));
      }
      return true;
    case 4:
      for (std::size_t x = 0; x < kPixelBytes; ++x) {
        row[x] = static_cast<unsigned char>(row[x] + above[x]);
      }
      for (std::size_t x = kPixelBytes; x < bytes; ++x) {
        row[x] = static_cast<unsigned char>(
            row[x] + paeth(row[x - kPixelBytes], above[x], above[x - kPixelBytes]));
      }
      return true;
    default: return false;
  }
}

// The rows, each its filter byte and its pixels, unfiltered in place.
template <int kPixelBytes>
bool unfilterAll(unsigned char* rows, int width, int height) {
  const std::size_t bytes = static_cast<std::size_t>(width) * kPixelBytes;
  const std::vector<unsigned char> zeros(bytes, 0);
  const unsigned char* above = zeros.data();
  for (int y = 0; y < height; ++y) {
    unsigned char* row = rows + y * (bytes + 1);
    if (!unfilter<kPixelBytes>(row[0], row + 1, above, bytes)) return false;
    above = row + 1;
  }
  return true;
}

}  // namespace

bool readPlainPng(const std::vector<unsigned char>& bytes, Picture& picture) {
  const std::size_t size = bytes.size();
  if (size < sizeof kSignature + 25 || std::memcmp(bytes.data(), kSignature, 8) != 0) return false;
  const unsigned char* header = bytes.data() + sizeof kSignature;
  if (bigEndian(header) != 13 || !isType(header + 4, "IHDR")) return false;
  const std::uint32_t width = bigEndian(header + 8);
  const std::uint32_t height = bigEndian(header + 12);
  const unsigned char depth = header[16], colour = header[17];
  if (width == 0 || height == 0 ||
      static_cast<std::uint64_t>(width) * height > kMostPicturePixels || depth != 8 ||
      (colour != 2 && colour != 6) || header[18] != 0 || header[19] != 0 || header[20] != 0) {
    return false;
  }
  // The stream, in place when it is one chunk, as most writers make it.
  std::vector<unsigned char> joined;
  const unsigned char* stream = nullptr;
  std::size_t streamSize = 0;
  int pieces = 0;
  for (std::size_t at = sizeof kSignature + 25;;) {
    if (size - at < 12) return false;
    const std::uint32_t length = bigEndian(&bytes[at]);
    if (length > size - at - 12) return false;
    const unsigned char* type = &bytes[at + 4];
    const unsigned char* data = &bytes[at + 8];
    if (isType(type, "IEND")) break;
    if (isType(type, "IDAT")) {
      if (++pieces == 2) joined.assign(stream, stream + streamSize);
      if (pieces >= 2) joined.insert(joined.end(), data, data + length);
      else stream = data;
      streamSize += length;
    } else if ((type[0] & 0x20) == 0) {
      return false;  // a palette, another header or a chunk the reader must know
    } else if (isType(type, "tRNS")) {
      return false;
    }
    at += 12 + length;
  }
  if (pieces == 0) return false;
  if (pieces >= 2) stream = joined.data();
  const int pixelBytes = colour == 2 ? 3 : 4;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * pixelBytes + 1;
  // RGB rows are unfiltered in the picture itself, then closed up over their filter bytes.
  std::vector<unsigned char> rgb, alphaRows;
  std::vector<unsigned char>& rows = pixelBytes == 3 ? rgb : alphaRows;
  rows.resize(rowBytes * height);
  if (!inflateExactly(stream, streamSize, rows.data(), rows.size())) return false;
  const bool unfiltered =
      pixelBytes == 3 ? unfilterAll<3>(rows.data(), static_cast<int>(width), static_cast<int>(height))
                      : unfilterAll<4>(rows.data(), static_cast<int>(width), static_cast<int>(height));
  if (!unfiltered) return false;
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  bool transparent = false;
  if (pixelBytes == 3) {
    for (std::uint32_t y = 0; y < height; ++y) {
      std::memmove(&rows[y * (rowBytes - 1)], &rows[y * rowBytes + 1], rowBytes - 1);
    }
    rgb.resize(pixels * 3);
  } else {
    rgb.resize(pixels * 3);
    unsigned char* out = rgb.data();
    for (std::uint32_t y = 0; y < height; ++y) {
      const unsigned char* row = rows.data() + y * rowBytes + 1;
      for (std::uint32_t x = 0; x < width; ++x, row += 4, out += 3) {
        std::memcpy(out, row, 3);
        transparent = transparent || row[3] != 255;
      }
    }
  }
  picture.width = static_cast<int>(width);
  picture.height = static_cast<int>(height);
  picture.transparent = transparent;
  picture.rgb = std::move(rgb);
  return true;
}

}  // namespace tool
