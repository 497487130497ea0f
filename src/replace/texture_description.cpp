#include "replace/texture_description.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/little_endian.h"

namespace {

using platform::read16;
using platform::read32;

constexpr std::size_t kHeadersBytes = 54;
constexpr std::size_t kLooked = 70;

bool begins(const unsigned char* header, std::size_t bytes, const char* signature,
            std::size_t length) {
  return bytes >= length && std::memcmp(header, signature, length) == 0;
}

bool namedBmp(const char* name) {
  const std::size_t length = std::strlen(name);
  if (length < 4) return false;
  const char* end = name + length - 4;
  return end[0] == '.' && (end[1] | 0x20) == 'b' && (end[2] | 0x20) == 'm' &&
         (end[3] | 0x20) == 'p';
}

std::uint32_t bigEndian32(const unsigned char* at) {
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

// A picture of another format, by its signature: its name, and its size where its first
// bytes tell it. Null for anything else.
const char* otherPicture(const unsigned char* header, std::size_t bytes, long& width, long& height,
                         bool& readable) {
  width = height = 0;
  readable = true;
  if (begins(header, bytes, "\x89PNG\r\n\x1A\n", 8)) {
    if (bytes >= 24) {
      width = static_cast<long>(bigEndian32(header + 16));
      height = static_cast<long>(bigEndian32(header + 20));
    }
    return "a PNG picture";
  }
  if (begins(header, bytes, "\xFF\xD8\xFF", 3)) return "a JPEG picture";
  if (begins(header, bytes, "GIF87a", 6) || begins(header, bytes, "GIF89a", 6)) {
    if (bytes >= 10) {
      width = read16(header + 6);
      height = read16(header + 8);
    }
    return "a GIF picture";
  }
  if (begins(header, bytes, "8BPS", 4)) return "a Photoshop picture";
  readable = false;
  if (begins(header, bytes, "II*\0", 4) || begins(header, bytes, "MM\0*", 4)) {
    return "a TIFF picture";
  }
  if (begins(header, bytes, "RIFF", 4) && bytes >= 12 && std::memcmp(header + 8, "WEBP", 4) == 0) {
    return "a WebP picture";
  }
  if (begins(header, bytes, "DDS ", 4)) return "a DDS texture";
  return nullptr;
}

// What a bitmap's headers say, in words; false when stb, and so texlift convert, cannot
// read its pixels.
bool describeBitmap(const unsigned char* header, char* text, std::size_t size) {
  long width, height;
  unsigned bits;
  std::uint32_t compression = 0;
  if (read32(header + 14) == 12) {  // the oldest info header, of 16-bit fields
    width = read16(header + 18);
    height = static_cast<std::int16_t>(read16(header + 20));
    bits = read16(header + 24);
  } else {
    width = static_cast<std::int32_t>(read32(header + 18));
    height = static_cast<std::int32_t>(read32(header + 22));
    bits = read16(header + 28);
    compression = read32(header + 30);
  }
  char kind[64] = "";
  bool readable = true;
  switch (compression) {
    case 0:
      if (bits == 16) std::snprintf(kind, sizeof kind, " without bit fields");
      break;
    case 1:
    case 2:
      std::snprintf(kind, sizeof kind, " compressed as RLE");
      readable = false;
      break;
    case 3: std::snprintf(kind, sizeof kind, " in bit fields"); break;
    case 4:
    case 5:
      std::snprintf(kind, sizeof kind, " holding a %s", compression == 4 ? "JPEG" : "PNG");
      readable = false;
      break;
    default:
      std::snprintf(kind, sizeof kind, " of compression %lu",
                    static_cast<unsigned long>(compression));
      readable = false;
  }
  std::snprintf(text, size, "a bitmap of %ldx%ld at %u bits%s%s", width, height, bits, kind,
                height < 0 ? " (a negative height: top row first)" : "");
  return readable;
}

}  // namespace

void describeWrongTexture(const char* name, const unsigned char* header, std::size_t bytes,
                          char* text, std::size_t size) noexcept {
  if (size == 0) return;
  if (bytes > kLooked) bytes = kLooked;
  char what[160];
  bool readable = false;
  long width = 0, height = 0;
  if (bytes == 0) {
    std::snprintf(what, sizeof what, "an empty file");
  } else if (const char* picture = otherPicture(header, bytes, width, height, readable)) {
    char sizeText[32] = "";
    if (width > 0 && height > 0)
      std::snprintf(sizeText, sizeof sizeText, " of %ldx%ld", width, height);
    std::snprintf(what, sizeof what, "%s%s%s", picture, sizeText,
                  namedBmp(name) ? " under a .bmp name" : "");
  } else if (bytes < kHeadersBytes) {
    std::snprintf(what, sizeof what,
                  "only %zu bytes long, less than a bitmap's %zu bytes of headers", bytes,
                  kHeadersBytes);
  } else if (begins(header, bytes, "BM", 2)) {
    readable = describeBitmap(header, what, sizeof what);
  } else {
    std::snprintf(what, sizeof what, "not a bitmap: it begins with the bytes %02x %02x %02x %02x",
                  header[0], header[1], header[2], header[3]);
  }
  std::snprintf(text, size, "%s; %s; texlift convert makes one %s", what, kTextureFormNeeded,
                readable ? "of it" : "from a picture");
}
