#include "png/zlib_inflate.h"

#include <zlib.h>

#include <climits>

namespace png {

bool inflateWithZlib(const unsigned char* stream, std::size_t streamSize, unsigned char* out,
                     std::size_t size) noexcept {
  z_stream z{};
  if (streamSize > UINT_MAX || size > UINT_MAX || inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<unsigned char*>(stream);
  z.avail_in = static_cast<uInt>(streamSize);
  z.next_out = out;
  z.avail_out = static_cast<uInt>(size);
  const bool whole = inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == size;
  inflateEnd(&z);
  return whole;
}

}  // namespace png
