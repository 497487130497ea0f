#pragma once
#include <cstdint>

// One routine of the ddraw.dll build the module is made for, and what runs in its place.
struct InterceptionPoint {
  std::uint32_t offset;  // from the base of the loaded ddraw.dll to its first instruction
  void* handler;
  void** slot;           // receives the trampoline
};

// In the order of installation: surface creation, surface lock, surface unlock.
extern const InterceptionPoint kInterceptionTable[3];

// On the ddraw.dll already loaded: when its own method tables confirm that the rows' offsets
// are its CreateSurface, Lock and Unlock, installs each row (a row that cannot be installed
// is left alone); on any other build, intercepts its creation functions, so that the
// methods are found through the objects it makes. Nothing is reported.
void installInterceptions();
