// Any bytes as a replacement texture file: the reader copies the pixel area, leaves the
// surface alone, or would take the fatal stop, and never reads or writes outside its buffers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "scratch_file.h"
#include "replace/texture_file.h"

namespace {


constexpr unsigned char kUntouched = 0xA5;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The header check on exactly the bytes there are: ASan sees any read past them.
  const std::size_t headerBytes = size < kTextureHeaderBytes ? size : kTextureHeaderBytes;
  std::vector<unsigned char> header(data, data + headerBytes);
  const TextureHeaderCheck check = checkTextureHeader(header.data(), header.size());
  if (check.fault != TextureHeaderFault::none) return 0;  // the fatal stop, which ends the game

  static const FuzzScratchFile scratch("texture-fuzz");
  const char* path = scratch.write(data, size);

  // The surface exactly as large as the module writes: ASan sees any write past it.
  static std::vector<unsigned char> surface(kTextureBytes);
  static const std::vector<unsigned char> untouched(kTextureBytes, kUntouched);
  std::memcpy(surface.data(), untouched.data(), surface.size());
  loadReplacementTexture(path, surface.data());
  const std::size_t held = size > kTexturePixelOffset ? size - kTexturePixelOffset : 0;
  const std::size_t copied = held < surface.size() ? held : surface.size();
  if (std::memcmp(surface.data(), data + kTexturePixelOffset, copied) != 0) {
    std::fprintf(stderr, "the pixel area was not copied as the file holds it\n");
    std::abort();
  }
  if (std::memcmp(surface.data() + copied, untouched.data(), surface.size() - copied) != 0) {
    std::fprintf(stderr, "the surface changed past the file's pixel area\n");
    std::abort();
  }
  return 0;
}
