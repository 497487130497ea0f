#pragma once
// The entries of the build of the fixed offsets: the three routines patched in place run
// these, which hand each call to its handler (replace/handlers.h); the surfaces' other
// methods are learned from their method tables.
#include "replace/handlers.h"

// Filled when the interceptions are installed at the fixed offsets, emptied when that
// ddraw.dll is unloaded: each runs the original routine.
extern CreateSurfaceMethod createSurfaceTrampoline;
extern LockMethod lockTrampoline;
extern UnlockMethod unlockTrampoline;
// Set with them: what onCreateSurface does with each surface made, so that the surface's
// other methods (Release, the blits, the game's view's calls) are learned from its method
// table.
extern void (*learnSurfaceMethods)(IDirectDrawSurface* surface);

// Makes a 1024x1024 surface, and the game's view at its own size beside it, wherever the game
// asks for a 256x256 one that can be a texture, while the address space keeps room for the
// game's own work; at the game's own size when it does not, or when the larger surface
// cannot be had for memory.
HRESULT TEXLIFT_METHOD onCreateSurface(IDirectDraw* directDraw, DDSURFACEDESC* description,
                                       IDirectDrawSurface** surface, IUnknown* outer) noexcept;

// Locks the game's view of an enlarged surface; of any other surface, readable as well as
// writable, recording every lock, not read-only, of a whole 1024x1024 one of 16-bit pixels.
HRESULT TEXLIFT_METHOD onLock(IDirectDrawSurface* surface, RECT* rectangle,
                              DDSURFACEDESC* description, DWORD flags, HANDLE event) noexcept;

// Unlocks the game's view, and makes the larger surface anew from it when the game may have
// drawn. For a recorded lock of a surface the game made 1024x1024 itself: fingerprints it,
// then copies in the catalogued replacement, keeps its pixels when its file does not open,
// or stretches its 256x256 corner over it when the key is not catalogued and all beyond the
// corner is still zero. Then unlocks.
HRESULT TEXLIFT_METHOD onUnlock(IDirectDrawSurface* surface, void* rectangle) noexcept;

