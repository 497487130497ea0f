#pragma once
// The real DirectDraw behind the drop-in, and texlift installed on it.
#include <windows.h>

namespace dropin {

// At the first call: texlift.dll (the one a launcher already put in the game, its dump
// build included, else the one beside the drop-in), then the real DirectDraw
// (ddraw.chain.dll beside the drop-in, else the system's ddraw.dll), then texlift installed
// on it. Later calls, and calls from other threads meanwhile, wait for that and give the
// same module. Null when there is no real DirectDraw, or on the thread that is still
// bringing it in.
HMODULE realDirectDraw();

// The drop-in itself, set when the system attaches it.
extern HMODULE self;

}  // namespace dropin
