#include "png_reader.h"

#include <cstring>

#include "deflate.h"

namespace tool {

png::Fault readPngRgba(const std::vector<unsigned char>& bytes, int& width, int& height,
                       std::vector<unsigned char>& rgba) {
  png::Header header;
  if (const png::Fault fault = png::readHeader(bytes.data(), bytes.size(), header);
      fault != png::Fault::none) {
    return fault;
  }
  const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
  const std::size_t rows = png::workBytes(header);
  if (pixels > static_cast<std::uint64_t>(kMostPicturePixels) || rows == 0) {
    return png::Fault::tooLarge;
  }
  // Room behind the rows for a stream of several chunks, which the file's size bounds.
  std::vector<unsigned char> work(rows + bytes.size());
  std::vector<unsigned char> decoded(static_cast<std::size_t>(pixels) * 4);
  const png::Fault fault =
      png::decode(bytes.data(), bytes.size(), inflateExactly, kMostPicturePixels, work.data(),
                  work.size(), decoded.data(), decoded.size());
  if (fault != png::Fault::none) return fault;
  width = static_cast<int>(header.width);
  height = static_cast<int>(header.height);
  rgba = std::move(decoded);
  return png::Fault::none;
}

png::Fault readPng(const std::vector<unsigned char>& bytes, Picture& picture) {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
  if (const png::Fault fault = readPngRgba(bytes, width, height, rgba); fault != png::Fault::none) {
    return fault;
  }
  const std::size_t pixels = static_cast<std::size_t>(width) * height;
  std::vector<unsigned char> rgb(pixels * 3);
  bool transparent = false;
  for (std::size_t i = 0; i < pixels; ++i) {
    std::memcpy(&rgb[i * 3], &rgba[i * 4], 3);
    transparent = transparent || rgba[i * 4 + 3] != 255;
  }
  picture.width = width;
  picture.height = height;
  picture.transparent = transparent;
  picture.rgb = std::move(rgb);
  picture.storedAs.reset();
  return png::Fault::none;
}

}  // namespace tool
