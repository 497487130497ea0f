// texlift_picture_child FILE: replaces a 5-6-5 texture with FILE (under textures\, in the
// current directory) as the module does, and tells what became of the texture; the
// termination handlers say that they ran, and what the texture held by then.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "replace/replaced_texture.h"
#include "replace/texture_constants.h"

namespace {

constexpr unsigned char kBefore = 0xAB;
std::vector<unsigned char> texture(kTextureBytes, kBefore);

const char* textureState() {
  return texture == std::vector<unsigned char>(kTextureBytes, kBefore) ? "texture kept"
                                                                        : "texture changed";
}

void sayTerminated() { std::printf("termination handler ran, %s\n", textureState()); }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::atexit(sayTerminated);
  const PixelMasks r565{16, 0xF800, 0x07E0, 0x001F, 0};
  const bool replaced = replaceTexture(argv[1], texture.data(), kTexturePitch, r565);
  std::printf("%s, %s\n", replaced ? "replaced" : "not replaced", textureState());
  return 0;
}
