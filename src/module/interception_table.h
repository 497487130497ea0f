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

// Installs each row on the ddraw.dll already loaded; a row that cannot be installed is left
// alone, and nothing is reported.
void installInterceptions();
