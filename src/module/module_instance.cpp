// The module's one TextureState. The runtime builds it when the module is attached, before
// DllMain runs and so before any interception exists, and its termination handlers destroy
// it once, at detach or in the fatal stop.
#include "replace/texture_state.h"

namespace {
TextureState instance;
}

TextureState& textureState() { return instance; }
