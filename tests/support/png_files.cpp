#include "png_files.h"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <random>

namespace testing_support {
namespace {

void putBig(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(value >> (24 - 8 * i)));
}

void chunk(std::string& png, const char* type, const std::string& data) {
  putBig(png, static_cast<std::uint32_t>(data.size()));
  const std::string typed = std::string(type, 4) + data;
  png += typed;
  putBig(png, static_cast<std::uint32_t>(
                  crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
}

std::uint32_t field(unsigned value, std::uint32_t mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const double top = static_cast<double>(mask >> shift);
  return static_cast<std::uint32_t>(std::lround(value * top / 255.0)) << shift;
}

}  // namespace

std::vector<unsigned char> picturePixels(unsigned seed) {
  std::mt19937 random(seed);
  std::vector<unsigned char> rgba(std::size_t{1024} * 1024 * 4);
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    const std::size_t pixel = i / 4;
    rgba[i] = static_cast<unsigned char>(random());
    rgba[i + 1] = static_cast<unsigned char>(pixel % 1024 / 4 + seed);
    rgba[i + 2] = static_cast<unsigned char>(random() % 7 + pixel / 1024 / 4);
    rgba[i + 3] = static_cast<unsigned char>(pixel + pixel / 1024);
  }
  return rgba;
}

std::string pngFileBytes(const std::vector<unsigned char>& rgba, int width, int height,
                         int colour) {
  const int channels = colour == 6 ? 4 : 3;
  std::string rows;
  for (int y = 0; y < height; ++y) {
    rows.push_back('\0');
    for (int x = 0; x < width; ++x) {
      rows.append(reinterpret_cast<const char*>(&rgba[(static_cast<std::size_t>(y) * width + x) * 4]),
                  static_cast<std::size_t>(channels));
    }
  }
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::string stream(size, '\0');
  compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
            reinterpret_cast<const Bytef*>(rows.data()), static_cast<uLong>(rows.size()), 6);
  stream.resize(size);
  std::string png = "\x89PNG\r\n\x1A\n";
  std::string header;
  putBig(header, static_cast<std::uint32_t>(width));
  putBig(header, static_cast<std::uint32_t>(height));
  header += std::string{'\x08', static_cast<char>(colour), '\0', '\0', '\0'};
  chunk(png, "IHDR", header);
  for (std::size_t at = 0; at < stream.size(); at += 8192) chunk(png, "IDAT", stream.substr(at, 8192));
  chunk(png, "IEND", "");
  return png;
}

std::vector<unsigned char> inLayout(const std::vector<unsigned char>& rgba,
                                    const PixelLayout& layout, bool opaque) {
  std::vector<unsigned char> out(rgba.size() / 4 * layout.bytes);
  for (std::size_t i = 0; i < rgba.size() / 4; ++i) {
    const unsigned char* p = &rgba[i * 4];
    const std::uint32_t pixel = field(p[0], layout.red) | field(p[1], layout.green) |
                                field(p[2], layout.blue) |
                                field(opaque ? 255 : p[3], layout.alpha);
    std::memcpy(&out[i * layout.bytes], &pixel, static_cast<std::size_t>(layout.bytes));
  }
  return out;
}

}  // namespace testing_support
