// The entries of the build of the fixed offsets, where the three routines are patched in
// place and the surfaces' other methods are learned from their method tables.
#include "directdraw/fixed_entries.h"

#include "platform/outermost.h"
#include "replace/pack_reload.h"

CreateSurfaceMethod createSurfaceTrampoline = nullptr;
LockMethod lockTrampoline = nullptr;
UnlockMethod unlockTrampoline = nullptr;
void (*learnSurfaceMethods)(IDirectDrawSurface* surface) = nullptr;

// The module's own calls of these methods, made from inside a handler, go straight through.
HRESULT TEXLIFT_METHOD onCreateSurface(IDirectDraw* directDraw, DDSURFACEDESC* description,
                                       IDirectDrawSurface** surface, IUnknown* outer) noexcept {
  const platform::Outermost outermost;
  if (!outermost) return createSurfaceTrampoline(directDraw, description, surface, outer);
  lookAtThePack();
  const HRESULT result =
      handleCreateSurface(createSurfaceTrampoline, directDraw, description, surface, outer);
  if (SUCCEEDED(result) && surface != nullptr && *surface != nullptr &&
      learnSurfaceMethods != nullptr) {
    learnSurfaceMethods(*surface);
  }
  return result;
}

HRESULT TEXLIFT_METHOD onLock(IDirectDrawSurface* surface, RECT* rectangle,
                              DDSURFACEDESC* description, DWORD flags, HANDLE event) noexcept {
  const platform::Outermost outermost;
  if (!outermost) return lockTrampoline(surface, rectangle, description, flags, event);
  lookAtThePack();
  return handleLock(lockTrampoline, surface, rectangle, description, flags, event);
}

HRESULT TEXLIFT_METHOD onUnlock(IDirectDrawSurface* surface, void* rectangle) noexcept {
  const platform::Outermost outermost;
  if (!outermost) return unlockTrampoline(surface, rectangle);
  lookAtThePack();
  return handleUnlock(unlockTrampoline, surface, rectangle);
}
