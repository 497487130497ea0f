#pragma once
// Whether the loaded ddraw.dll is the build whose fixed offsets the module knows. Nothing is
// ever written at those offsets unless its own method tables say that the routines there
// are its CreateSurface, Lock and Unlock.
#include <cstdint>

namespace directdraw {

struct FixedOffsets {
  std::uint32_t createSurface;
  std::uint32_t lock;
  std::uint32_t unlock;
};

// True when the image at base holds a DirectDraw method table with base + createSurface in
// its CreateSurface place, and one surface method table with base + lock and base + unlock
// in its Lock and Unlock places; every method of such a table must lie in the image's code.
// Reads the image only: safe while the loader lock is held.
bool offsetsConfirmed(const void* base, const FixedOffsets& offsets);

}  // namespace directdraw
