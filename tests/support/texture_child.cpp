// texlift_texture_child FILE: reads FILE as a replacement texture into a surface-sized buffer
// and tells what became of the buffer; every termination handler says that it ran.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "replace/texture_file.h"

namespace {

void sayTerminated() { std::printf("termination handler ran\n"); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::atexit(sayTerminated);
  std::vector<unsigned char> surface(kTextureBytes, 0xAB);
  loadReplacementTexture(argv[1], surface.data());
  const bool kept = surface == std::vector<unsigned char>(kTextureBytes, 0xAB);
  std::printf("%s\n", kept ? "surface kept" : "surface changed");
  return 0;
}
