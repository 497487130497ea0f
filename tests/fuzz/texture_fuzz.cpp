// Any bytes as a replacement texture file: the reader copies the pixel area, leaves the
// surface alone, or takes the fatal stop exactly when a plain reading of the four tested
// header fields says so, and never reads or writes outside its buffers. The fatal stop is
// this program's own: it comes back here instead of ending the process.
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/fatal_stop.h"
#include "replace/texture_file.h"
#include "scratch_file.h"

namespace {

constexpr unsigned char kUntouched = 0xA5;

std::jmp_buf fatalReturn;
const char* fatalMessage = nullptr;

std::uint32_t field(const std::uint8_t* data, std::size_t at, int bytes) {
  std::uint32_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | data[at + i];
  return value;
}

// The format rule read straight off the file: 54 header bytes at least, biCompression 3,
// biBitCount 16, biWidth and biHeight 1024.
bool headerPasses(const std::uint8_t* data, std::size_t size) {
  return size >= 54 && field(data, 30, 4) == 3 && field(data, 28, 2) == 16 &&
         field(data, 18, 4) == 1024 && field(data, 22, 4) == 1024;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

}  // namespace

// The fuzz build's fatal stop, in place of the platform's.
void fatalStop(const char* message) {
  fatalMessage = message;
  std::longjmp(fatalReturn, 1);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bool passes = headerPasses(data, size);

  // The header check on exactly the bytes there are: ASan sees any read past them.
  const std::size_t headerBytes = size < kTextureHeaderBytes ? size : kTextureHeaderBytes;
  const std::vector<unsigned char> header(data, data + headerBytes);
  if ((checkTextureHeader(header.data(), header.size()).fault == TextureHeaderFault::none) != passes) {
    fail("checkTextureHeader disagrees with the plain reading of the header");
  }

  static const FuzzScratchFile scratch("texture-fuzz");
  const char* path = scratch.write(data, size);

  // The surface exactly as large as the module writes: ASan sees any write past it.
  static std::vector<unsigned char> surface(kTextureBytes);
  static const std::vector<unsigned char> untouched(kTextureBytes, kUntouched);
  std::memcpy(surface.data(), untouched.data(), surface.size());
  fatalMessage = nullptr;
  volatile bool returned = false;
  volatile bool opened = false;
  if (setjmp(fatalReturn) == 0) {
    opened = loadReplacementTexture(path, surface.data());
    returned = true;
  }

  if (!returned) {
    if (passes) fail("a header that passes took the fatal stop");
    if (std::strcmp(fatalMessage, kWrongFormatMessage) != 0) fail("the fatal stop has another message");
    if (surface != untouched) fail("the surface was written before the fatal stop");
    return 0;
  }
  if (!passes) fail("a wrong header was accepted");
  if (!opened) fail("the file did not open");
  const std::size_t held = size > kTexturePixelOffset ? size - kTexturePixelOffset : 0;
  const std::size_t copied = held < surface.size() ? held : surface.size();
  if (copied > 0 && std::memcmp(surface.data(), data + kTexturePixelOffset, copied) != 0) {
    fail("the pixel area was not copied as the file holds it");
  }
  if (std::memcmp(surface.data() + copied, untouched.data(), surface.size() - copied) != 0) {
    fail("the surface changed past the file's pixel area");
  }
  return 0;
}
