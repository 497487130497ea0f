#include "test_texture_state.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "replace/texture_state.h"

namespace {

std::optional<TextureState>& instance() {
  static std::optional<TextureState> state;
  return state;
}

}  // namespace

TextureState& textureState() {
  if (!instance()) {
    std::fputs("test: a handler ran before the test built the TextureState\n", stderr);
    std::abort();
  }
  return *instance();
}

namespace testing_support {

void buildTextureState() {
  instance().reset();
  instance().emplace();
}

void dropTextureState() { instance().reset(); }

}  // namespace testing_support
