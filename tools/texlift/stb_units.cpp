// The stb libraries from Debian, compiled once for the tool.
#include <zlib.h>

#include <cstdlib>

// Debian's zlib compresses the PNG files: several times faster than stb's own deflate,
// which a report of a thousand pictures feels.
static unsigned char* zlibCompress(unsigned char* data, int length, int* compressed, int level) {
  uLongf size = compressBound(static_cast<uLong>(length));
  auto* out = static_cast<unsigned char*>(std::malloc(size));
  if (out == nullptr) return nullptr;
  if (compress2(out, &size, data, static_cast<uLong>(length), level < 1 ? 1 : level > 9 ? 9 : level) != Z_OK) {
    std::free(out);
    return nullptr;
  }
  *compressed = static_cast<int>(size);
  return out;
}
#define STBIW_ZLIB_COMPRESS zlibCompress

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>
