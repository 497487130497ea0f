// Builds the module's state as state_child does, in a process that has no memory to give:
// the catalogue, however small, is then too large for it.
#include <cstdio>

#include "allocation_failure.h"
#include "replace/texture_state.h"

namespace {
const testing_support::AllocationFailure noMemory;  // defined first, so built first
TextureState instance;
}  // namespace

TextureState& textureState() { return instance; }

int main() {
  std::printf("entries: %zu\n", textureState().catalogue.size());
  return 0;
}
