// Any bytes as a picture file: the tool's own PNG reader either leaves the file to stb or
// reads it to exactly the pixels, size and transparency stb reads it to, and never reads or
// writes outside its buffers.
#include <stb_image.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
  tool::Picture own;
  if (!tool::readPlainPng(bytes, own)) return 0;
  int width = 0, height = 0, channels = 0;
  const int length = static_cast<int>(size);
  if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0) fail("stb reads no size");
  const int wanted = channels == 2 || channels == 4 ? 4 : 3;
  unsigned char* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, wanted);
  if (pixels == nullptr) fail("stb reads no pixels");
  if (width != own.width || height != own.height) fail("another size");
  bool transparent = false;
  for (int i = 0; i < width * height; ++i) {
    for (int c = 0; c < 3; ++c) {
      if (pixels[i * wanted + c] != own.rgb[static_cast<std::size_t>(i) * 3 + c]) fail("other pixels");
    }
    transparent = transparent || (wanted == 4 && pixels[i * 4 + 3] != 255);
  }
  if (transparent != own.transparent) fail("another transparency");
  stbi_image_free(pixels);
  return 0;
}
