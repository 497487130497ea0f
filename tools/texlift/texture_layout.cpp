#include "texture_layout.h"

#include <cstdint>
#include <cstring>

#include "platform/little_endian.h"

namespace tool {
namespace {

// bfReserved1 and bfReserved2, which every reader of the format, the module included,
// leaves alone.
constexpr std::size_t kMarkAt = 6;
constexpr unsigned char kConvertMark[4] = {'t', 'x', 'l', 'f'};
// Three colour masks and a fourth fill bytes 54 to 69, right up to the pixels.
constexpr std::size_t kMasksAt = 54;
constexpr std::size_t kPixelOffsetAt = 10;

using platform::read32;
using platform::write32;

}  // namespace

std::uint32_t pixelOffsetOf(const unsigned char* header) { return read32(header + kPixelOffsetAt); }

bool isTextureFile(const std::vector<unsigned char>& bytes) {
  // The size test comes first so that the offset is read only from a complete header.
  return bytes.size() == kTextureFileBytes &&
         checkTextureHeader(bytes.data(), bytes.size()).fault == TextureHeaderFault::none &&
         pixelOffsetOf(bytes.data()) == kTexturePixelOffset;
}

TextureOrigin originOf(const unsigned char* header) {
  // The mark is tested before the dump comparison, which covers only bytes 0 to 53 and so ignores
  // the masks.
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
    // The fourth mask is not compared, so an alpha bit does not change the answer.
    if (read32(header + kMasksAt) == masks.red && read32(header + kMasksAt + 4) == masks.green &&
        read32(header + kMasksAt + 8) == masks.blue) {
      return format;
    }
  }
  return std::nullopt;
}

std::vector<unsigned char> textureFile(PixelFormat format) {
  std::vector<unsigned char> file(kTextureFileBytes);
  unsigned char header[kTexturePixelOffset];
  writeTextureFileHeader(header);  // the module's own, which declares 1-5-5-5
  if (format == PixelFormat::r565) {
    const Masks masks = masksOf(format);
    write32(header + kMasksAt, masks.red);
    write32(header + kMasksAt + 4, masks.green);
    write32(header + kMasksAt + 8, masks.blue);
    write32(header + kMasksAt + 12, 0);
  }
  std::memcpy(header + kMarkAt, kConvertMark, sizeof kConvertMark);
  std::memcpy(file.data(), header, sizeof header);
  return file;
}

}  // namespace tool
