// The PNG files the tool writes: 8-bit RGB, every row filtered by its left neighbour and
// deflated at the fastest level. Choosing a filter row by row, as most writers do, took as
// long as the deflate for a file a few percent smaller.
#include <algorithm>
#include <cstring>

#include "deflate.h"
#include "picture.h"

namespace tool {
namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr unsigned char kSubFilter = 1;
constexpr int kChannels = 3;

void putBigEndian(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

void appendChunk(std::vector<unsigned char>& png, const char* type, const unsigned char* data,
                 std::size_t size) {
  const std::size_t at = png.size();
  png.resize(at + 12 + size);
  putBigEndian(&png[at], static_cast<std::uint32_t>(size));
  std::memcpy(&png[at + 4], type, 4);
  if (size > 0) std::memcpy(&png[at + 8], data, size);
  putBigEndian(&png[at + 8 + size], chunkCrc(&png[at + 4], 4 + size));
}

}  // namespace

bool encodePng(const Picture& picture, std::vector<unsigned char>& png, std::string& reason) {
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * kChannels;
  std::vector<unsigned char> filtered((rowBytes + 1) * picture.height);
  for (int y = 0; y < picture.height; ++y) {
    const unsigned char* in = picture.rgb.data() + y * rowBytes;
    unsigned char* out = filtered.data() + y * (rowBytes + 1);
    out[0] = kSubFilter;
    std::memcpy(out + 1, in, std::min<std::size_t>(kChannels, rowBytes));
    for (std::size_t x = kChannels; x < rowBytes; ++x) {
      out[1 + x] = static_cast<unsigned char>(in[x] - in[x - kChannels]);
    }
  }
  std::vector<unsigned char> stream;
  if (!deflateFast(filtered.data(), filtered.size(), stream)) {
    reason = "cannot encode PNG";
    return false;
  }
  unsigned char header[13] = {};
  putBigEndian(header, static_cast<std::uint32_t>(picture.width));
  putBigEndian(header + 4, static_cast<std::uint32_t>(picture.height));
  header[8] = 8;  // bits per channel
  header[9] = 2;  // RGB
  png.reserve(sizeof kSignature + 3 * 12 + sizeof header + stream.size());
  png.assign(kSignature, kSignature + sizeof kSignature);
  appendChunk(png, "IHDR", header, sizeof header);
  appendChunk(png, "IDAT", stream.data(), stream.size());
  appendChunk(png, "IEND", nullptr, 0);
  return true;
}

}  // namespace tool
