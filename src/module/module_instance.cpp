// The module's one TextureState. The runtime builds it when the module is attached, before
// DllMain runs and so before any interception exists. It is never destroyed: at the game's
// end the system has stopped the module's background thread wherever it was, perhaps inside
// the heap's lock, and memory given back then could wait on that lock for ever. The end's
// lines are said all the same, by the module's termination handler, at detach or in the
// fatal stop; the system takes the memory back with the process.
#include <cstdlib>
#include <new>

#include "replace/texture_state.h"

namespace {

alignas(TextureState) unsigned char storage[sizeof(TextureState)];

void sayAtGameEnd() {
  TextureState& state = textureState();
  state.sayAtGameEnd();
  state.packWarmer.sayAtEnd();
}

const bool built = [] {
  new (storage) TextureState;
  std::atexit(sayAtGameEnd);
  return true;
}();

}  // namespace

// Also while it is being built, for what its building calls.
TextureState& textureState() { return *std::launder(reinterpret_cast<TextureState*>(storage)); }
