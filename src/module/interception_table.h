#pragma once
#include <cstdint>

#include "directdraw/image.h"
#include "intercept/intercept.h"

// One routine of the ddraw.dll build the module is made for, and what runs in its place.
struct InterceptionPoint {
  std::uint32_t offset;  // from the base of the loaded ddraw.dll to its first instruction
  void* handler;
  void** slot;           // receives the trampoline
};

// In the order of installation: surface creation, surface lock, surface unlock.
extern const InterceptionPoint kInterceptionTable[3];

// On the ddraw.dll at ddraw: when its own method tables confirm that the rows' offsets are
// its CreateSurface, Lock and Unlock, installs each row (a row that cannot be installed is
// left alone); on any other build, intercepts its creation functions, so that the methods
// are found through the objects it makes. What it found and did goes to texlift.log.
void installInterceptionsOn(void* ddraw);

// installInterceptionsOn the ddraw.dll already loaded, if any.
void installInterceptions();

// A texlift drop-in ddraw.dll: it brings in the real DirectDraw itself and hands it to
// installInterceptionsOnce.
bool isDropIn(void* ddraw);

// installInterceptionsOn ddraw, unless it is null or a drop-in, or the process already has
// the interceptions; true when this call installed them. Several threads may ask at once:
// none returns before the installation is complete.
bool installInterceptionsOnce(void* ddraw);

// The ddraw.dll the interceptions were installed on, or null.
void* installedImage();

// Once the game has unloaded that ddraw.dll: everything the module knew of it is forgotten,
// and installInterceptionsOnce installs on the next one as on the first. The kit's answer.
intercept::Status forgetInstallation(const directdraw::ImageRange& image);
