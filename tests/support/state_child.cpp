// Builds the module's state the way the module does: a global object, read before main.
#include <cstdio>

#include "replace/texture_state.h"

namespace {
TextureState instance;
}

TextureState& textureState() { return instance; }

int main() {
  std::printf("entries: %zu\n", textureState().catalogue.size());
  return 0;
}
