#pragma once
// The module's one TextureState, for the handler tests: each test builds it, the way the
// module does, from textures\config.cfg in the working directory, and drops it after.

namespace testing_support {

void buildTextureState();
void dropTextureState();

}  // namespace testing_support
