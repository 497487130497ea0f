#include <zlib.h>

#include <climits>

#include "deflate.h"
#include "png/zlib_inflate.h"

namespace tool {

bool deflateFast(const unsigned char* data, std::size_t size, std::vector<unsigned char>& stream) {
  z_stream z{};
  if (size > UINT_MAX || deflateInit(&z, 1) != Z_OK) return false;
  stream.resize(deflateBound(&z, static_cast<uLong>(size)));
  z.next_in = const_cast<unsigned char*>(data);
  z.avail_in = static_cast<uInt>(size);
  z.next_out = stream.data();
  z.avail_out = static_cast<uInt>(stream.size());
  const bool whole = deflate(&z, Z_FINISH) == Z_STREAM_END;
  stream.resize(z.total_out);
  deflateEnd(&z);
  return whole;
}

bool inflateExactly(const unsigned char* stream, std::size_t streamSize, unsigned char* out,
                    std::size_t size) {
  return png::inflateWithZlib(stream, streamSize, out, size);
}

std::uint32_t chunkCrc(const unsigned char* bytes, std::size_t size) {
  return static_cast<std::uint32_t>(crc32(0, bytes, static_cast<uInt>(size)));
}

}  // namespace tool
