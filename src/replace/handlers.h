#pragma once
// The module's work around the DirectDraw and Direct3D methods it intercepts, one handler a
// method, each given the original routine to call. Every handler has the method's arguments
// after the original, and the game always gets DirectDraw's own result, or the one DirectDraw
// gives the same call on the game's view of its surface.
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

// Creation, the game's view of enlarged surfaces, and 1024x1024 surfaces the game made
// itself (directdraw/fixed_entries.h says what each does).
HRESULT handleCreateSurface(CreateSurfaceMethod original, IDirectDraw* directDraw,
                            DDSURFACEDESC* description, IDirectDrawSurface** surface,
                            IUnknown* outer) noexcept;
HRESULT handleLock(LockMethod original, IDirectDrawSurface* surface, RECT* rectangle,
                   DDSURFACEDESC* description, DWORD flags, HANDLE event) noexcept;
HRESULT handleUnlock(UnlockMethod original, IDirectDrawSurface* surface,
                     void* rectangle) noexcept;

// The surface's pointers stand for it until DirectDraw destroys it; its Release waits for
// the module's work on it.
ULONG handleRelease(ReleaseMethod original, IDirectDrawSurface* surface) noexcept;

// Blits into and from an enlarged surface are made on the game's view, with the game's own
// rectangles; the larger surface is then made anew from the view.
HRESULT handleBlt(BltMethod original, IDirectDrawSurface* target, RECT* targetRectangle,
                  IDirectDrawSurface* source, RECT* sourceRectangle, DWORD flags,
                  void* effects) noexcept;
HRESULT handleBltFast(BltFastMethod original, IDirectDrawSurface* target, DWORD x, DWORD y,
                      IDirectDrawSurface* source, RECT* sourceRectangle, DWORD flags) noexcept;

// The game's own view of an enlarged surface: its size, its device context, its colour key
// (on both surfaces) and a restored surface made again.
using GetSurfaceDescMethod = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, DDSURFACEDESC*);
using GetDCMethod = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, HDC*);
using ReleaseDCMethod = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, HDC);
using SetColorKeyMethod = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, DWORD, DDCOLORKEY*);
using RestoreMethod = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*);
HRESULT handleGetSurfaceDesc(GetSurfaceDescMethod original, IDirectDrawSurface* surface,
                             DDSURFACEDESC* description) noexcept;
HRESULT handleGetDC(GetDCMethod original, IDirectDrawSurface* surface, HDC* dc) noexcept;
HRESULT handleReleaseDC(ReleaseDCMethod original, IDirectDrawSurface* surface, HDC dc) noexcept;
HRESULT handleSetColorKey(SetColorKeyMethod original, IDirectDrawSurface* surface, DWORD flags,
                          DDCOLORKEY* key) noexcept;
HRESULT handleRestore(RestoreMethod original, IDirectDrawSurface* surface) noexcept;

// Direct3D's Load of one texture into another: of the surfaces Direct3D draws, as DirectDraw
// does it, and of the game's pictures with them; between an enlarged texture and one at the
// game's size, which DirectDraw would refuse for their sizes, the game's picture is copied.
using TextureLoadMethod = HRESULT(TEXLIFT_METHOD*)(void* target, void* source);
HRESULT handleTextureLoad(TextureLoadMethod original, void* target, void* source) noexcept;

// A pointer of another version asked for an enlarged surface stands for the same surface.
using QueryInterfaceMethod = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, const void*, void**);
HRESULT handleQueryInterface(QueryInterfaceMethod original, IDirectDrawSurface* surface,
                             const void* interfaceId, void** answer) noexcept;

// Memory the game gives its surface (surface 3 and later) is the game's view's: the surface
// Direct3D draws stays the module's, made anew from the game's picture.
using SetSurfaceDescMethod = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, DDSURFACEDESC*, DWORD);
HRESULT handleSetSurfaceDesc(SetSurfaceDescMethod original, IDirectDrawSurface* surface,
                             DDSURFACEDESC* description, DWORD flags) noexcept;

// A Direct3D 7 device's Load of a rectangle of one texture into another at a point: between
// two enlarged textures, of the surfaces Direct3D draws at four times the game's rectangle,
// and of the game's pictures at the game's; between an enlarged texture and one at the
// game's size, of the game's picture, the enlarged one made anew.
using DeviceLoadMethod = HRESULT(TEXLIFT_METHOD*)(void* device, IDirectDrawSurface* target,
                                                  POINT* at, IDirectDrawSurface* source,
                                                  RECT* area, DWORD flags);
HRESULT handleDeviceLoad(DeviceLoadMethod original, void* device, IDirectDrawSurface* target,
                         POINT* at, IDirectDrawSurface* source, RECT* area, DWORD flags) noexcept;
