// Any bytes as a PNG file: the module's decoder, as the tool reads pictures with it, either
// refuses the file or reads it to exactly the pixels, alpha and size stb reads it to, and
// never reads or writes outside its buffers.
#include <stb_image.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "png_reader.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<unsigned char> bytes(data, data + size);
  int width = 0, height = 0;
  std::vector<unsigned char> own;
  if (tool::readPngRgba(bytes, width, height, own) != png::Fault::none) return 0;
  int stbWidth = 0, stbHeight = 0, channels = 0;
  unsigned char* pixels = stbi_load_from_memory(data, static_cast<int>(size), &stbWidth,
                                                &stbHeight, &channels, 4);
  if (pixels == nullptr) fail("stb reads no pixels");
  if (stbWidth != width || stbHeight != height) fail("another size");
  if (std::memcmp(pixels, own.data(), own.size()) != 0) fail("other pixels");
  stbi_image_free(pixels);
  return 0;
}
