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
using ReleaseMethod = ULONG(TEXLIFT_METHOD*)(IDirectDrawSurface*);
// The blit effects and the colour key are DirectDraw's own; the module passes them on.
using BltMethod = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, RECT*, IDirectDrawSurface*,
                                           RECT*, DWORD, void*);
using BltFastMethod = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, DWORD, DWORD,
                                               IDirectDrawSurface*, RECT*, DWORD);

// Filled once when the interceptions are installed at the fixed offsets: each runs the
// original routine.
extern CreateSurfaceMethod createSurfaceTrampoline;
extern LockMethod lockTrampoline;
extern UnlockMethod unlockTrampoline;
// Set with them: what onCreateSurface does with each surface made, so that the surface's
// other methods (Release and the blits) are learned from its method table.
extern void (*learnSurfaceMethods)(IDirectDrawSurface* surface);

// Asks for 1024x1024 wherever the game asks for 256x256, while the address space keeps room
// for the game's own work; at the game's own size when it does not, or when the larger
// surface cannot be had for memory.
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

// A surface whose last reference goes takes all the module knows of it along, so that its
// pointer, handed out again, starts afresh.
ULONG handleRelease(ReleaseMethod original, IDirectDrawSurface* surface) noexcept;

// A blit that fills the whole of an enlarged texture as the game sees it is an upload: from
// an enlarged source the whole 1024x1024 is copied, from one of the game's own size the
// picture is then handled as an unlock would handle it. A blit into a smaller level of an
// enlarged chain leaves it showing the level above. Any other blit is the game's own.
HRESULT handleBlt(BltMethod original, IDirectDrawSurface* target, RECT* targetRectangle,
                  IDirectDrawSurface* source, RECT* sourceRectangle, DWORD flags,
                  void* effects) noexcept;
HRESULT handleBltFast(BltFastMethod original, IDirectDrawSurface* target, DWORD x, DWORD y,
                      IDirectDrawSurface* source, RECT* sourceRectangle, DWORD flags) noexcept;
