#include "png_mark.h"

#include <cstring>
#include <string>

#include <zlib.h>

#include "paths.h"

namespace tool {
namespace {

constexpr std::size_t kHeaderChunkEnd = 33;  // the PNG signature and its IHDR chunk

// The text chunk's length, type and text: "Software", its NUL, the maker.
std::string chunkHead(const char* maker) {
  const std::string text = std::string("Software", sizeof "Software") + maker;
  std::string head(4, '\0');
  for (int i = 0; i < 4; ++i) head[i] = static_cast<char>(text.size() >> (24 - 8 * i));
  return head + "tEXt" + text;
}

}  // namespace

std::vector<unsigned char> markedPng(std::vector<unsigned char> png, const char* maker) {
  if (png.size() < kHeaderChunkEnd) return png;  // no picture to mark
  const std::string head = chunkHead(maker);
  std::string chunk = head;
  // The CRC covers the type and the text, not the length.
  const uLong crc =
      crc32(0, reinterpret_cast<const Bytef*>(head.data() + 4), static_cast<uInt>(head.size() - 4));
  for (int i = 0; i < 4; ++i) chunk += static_cast<char>(crc >> (24 - 8 * i));
  png.insert(png.begin() + kHeaderChunkEnd, chunk.begin(), chunk.end());
  return png;
}

bool markedBy(const std::filesystem::path& path, const char* maker) {
  // Only the head: a report looks at each of an earlier page's thousands of pictures twice.
  const std::string head = chunkHead(maker);
  std::vector<unsigned char> bytes(kHeaderChunkEnd + head.size() + 1);
  std::size_t got = 0;
  std::uintmax_t size = 0;
  return readHead(textOf(path), bytes.data(), bytes.size(), got, size) && got == bytes.size() &&
         std::memcmp(bytes.data() + kHeaderChunkEnd, head.data(), head.size()) == 0;
}

}  // namespace tool
