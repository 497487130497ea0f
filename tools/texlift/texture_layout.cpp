#include "texture_layout.h"

#include <cstdint>
#include <cstring>

namespace tool {
namespace {

// bfReserved1 and bfReserved2, which every reader of the format, the module included,
// leaves alone.
constexpr std::size_t kMarkAt = 6;
constexpr unsigned char kConvertMark[4] = {'t', 'x', 'l', 'f'};
constexpr std::size_t kMasksAt = 54;
constexpr std::size_t kPixelOffsetAt = 10;

void put32(unsigned char* at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

std::uint32_t get32(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
         static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

}  // namespace

std::uint32_t pixelOffsetOf(const unsigned char* header) { return get32(header + kPixelOffsetAt); }

bool isTextureFile(const std::vector<unsigned char>& bytes) {
  return bytes.size() == kTextureFileBytes &&
         checkTextureHeader(bytes.data(), bytes.size()).fault == TextureHeaderFault::none &&
         pixelOffsetOf(bytes.data()) == kTexturePixelOffset;
}

TextureOrigin originOf(const unsigned char* header) {
  if (std::memcmp(header + kMarkAt, kConvertMark, sizeof kConvertMark) == 0) {
    return TextureOrigin::convert;
  }
  unsigned char dump[kTexturePixelOffset];
  writeTextureFileHeader(dump);
  // The dump build writes the surface's own format into the masks.
  return std::memcmp(header, dump, kMasksAt) == 0 ? TextureOrigin::dump : TextureOrigin::other;
}

std::optional<PixelFormat> declaredFormat(const unsigned char* header) {
  for (const PixelFormat format : {PixelFormat::x555, PixelFormat::r565}) {
    const Masks masks = masksOf(format);
    if (get32(header + kMasksAt) == masks.red && get32(header + kMasksAt + 4) == masks.green &&
        get32(header + kMasksAt + 8) == masks.blue) {
      return format;
    }
  }
  return std::nullopt;
}

std::vector<unsigned char> textureFile(const unsigned char* pixels, PixelFormat format) {
  std::vector<unsigned char> file(kTextureFileBytes);
  unsigned char header[kTexturePixelOffset];
  writeTextureFileHeader(header);  // the module's own, which declares 1-5-5-5
  if (format == PixelFormat::r565) {
    const Masks masks = masksOf(format);
    put32(header + kMasksAt, masks.red);
    put32(header + kMasksAt + 4, masks.green);
    put32(header + kMasksAt + 8, masks.blue);
    put32(header + kMasksAt + 12, 0);
  }
  std::memcpy(header + kMarkAt, kConvertMark, sizeof kConvertMark);
  std::memcpy(file.data(), header, sizeof header);
  std::memcpy(file.data() + kTexturePixelOffset, pixels, kTextureBytes);
  return file;
}

}  // namespace tool
