#pragma once
// The three routines that run in place of DirectDraw's surface creation, lock and unlock.
// Each has the argument list, result and calling convention of the method it stands in for,
// does its work around one call of the original, and hands that call's result back to the
// game.
#include "platform/directdraw.h"

using CreateSurfaceMethod = HRESULT(TEXLIFT_METHOD*)(IDirectDraw*, DDSURFACEDESC*,
                                                     IDirectDrawSurface**, IUnknown*);
using LockMethod = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, RECT*, DDSURFACEDESC*, DWORD,
                                            HANDLE);
using UnlockMethod = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, void*);

// Filled once when the interceptions are installed at the fixed offsets: each runs the
// original routine.
extern CreateSurfaceMethod createSurfaceTrampoline;
extern LockMethod lockTrampoline;
extern UnlockMethod unlockTrampoline;

// Asks for 1024x1024 wherever the game asks for 256x256.
HRESULT TEXLIFT_METHOD onCreateSurface(IDirectDraw* directDraw, DDSURFACEDESC* description,
                                       IDirectDrawSurface** surface, IUnknown* outer) noexcept;

// Locks readable as well as writable, and records every lock, not read-only, that gives a
// whole 1024x1024 surface of at least 16-bit pixels.
HRESULT TEXLIFT_METHOD onLock(IDirectDrawSurface* surface, RECT* rectangle,
                              DDSURFACEDESC* description, DWORD flags, HANDLE event) noexcept;

// For a recorded lock: fingerprints the surface, then copies in the catalogued replacement,
// keeps the game's pixels when its file does not open, or stretches the game's 256x256
// corner over the whole surface when the key is not catalogued. Then unlocks.
HRESULT TEXLIFT_METHOD onUnlock(IDirectDrawSurface* surface, void* rectangle) noexcept;

// The same work around a call of the given original, for routines intercepted wherever
// DirectDraw's method tables lead: each has a trampoline of its own.
HRESULT handleCreateSurface(CreateSurfaceMethod original, IDirectDraw* directDraw,
                            DDSURFACEDESC* description, IDirectDrawSurface** surface,
                            IUnknown* outer) noexcept;
HRESULT handleLock(LockMethod original, IDirectDrawSurface* surface, RECT* rectangle,
                   DDSURFACEDESC* description, DWORD flags, HANDLE event) noexcept;
HRESULT handleUnlock(UnlockMethod original, IDirectDrawSurface* surface,
                     void* rectangle) noexcept;
