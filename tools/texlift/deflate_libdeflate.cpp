#include <libdeflate.h>

#include <memory>

#include "deflate.h"

namespace tool {
namespace {

struct FreeCompressor {
  void operator()(libdeflate_compressor* compressor) const {
    libdeflate_free_compressor(compressor);
  }
};
struct FreeDecompressor {
  void operator()(libdeflate_decompressor* decompressor) const {
    libdeflate_free_decompressor(decompressor);
  }
};

}  // namespace

bool deflateFast(const unsigned char* data, std::size_t size, std::vector<unsigned char>& stream) {
  const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(
      libdeflate_alloc_compressor(1));
  if (!compressor) return false;
  stream.resize(libdeflate_zlib_compress_bound(compressor.get(), size));
  stream.resize(libdeflate_zlib_compress(compressor.get(), data, size, stream.data(), stream.size()));
  return !stream.empty();
}

bool inflateExactly(const unsigned char* stream, std::size_t streamSize, unsigned char* out,
                    std::size_t size) {
  const std::unique_ptr<libdeflate_decompressor, FreeDecompressor> decompressor(
      libdeflate_alloc_decompressor());
  return decompressor && libdeflate_zlib_decompress(decompressor.get(), stream, streamSize, out,
                                                    size, nullptr) == LIBDEFLATE_SUCCESS;
}

std::uint32_t chunkCrc(const unsigned char* bytes, std::size_t size) {
  return libdeflate_crc32(0, bytes, size);
}

}  // namespace tool
