// texlift_texture_child FILE: reads FILE as a replacement texture into a surface-sized buffer
// and tells what became of the buffer; every termination handler says that it ran, and what
// the buffer held by then.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "replace/texture_file.h"

namespace {

constexpr unsigned char kBefore = 0xAB;
std::vector<unsigned char> surface(kTextureBytes, kBefore);

const char* surfaceState() {
  return surface == std::vector<unsigned char>(kTextureBytes, kBefore) ? "surface kept"
                                                                        : "surface changed";
}

void sayTerminated() { std::printf("termination handler ran, %s\n", surfaceState()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::atexit(sayTerminated);
  const bool opened = loadReplacementTexture(argv[1], surface.data());
  std::printf("%s, %s\n", opened ? "opened" : "did not open", surfaceState());
  return 0;
}
