// The game's own view of an enlarged surface: what the game reads of its surface and every
// way it draws into it, answered from and done on the view; what concerns the surface itself
// (its description but for its size, whether it is lost, every result) stays DirectDraw's.
#include "platform/com.h"
#include "replace/handlers.h"
#include "replace/own_size_locks.h"
#include "replace/texture_from_view.h"
#include "replace/texture_state.h"
#include "replace/view_calls.h"

namespace {

// The description DirectDraw gives of the surface, at the game's size and with the view's
// rows.
void asTheGameSees(const GameView& view, DDSURFACEDESC& description) {
  description.dwWidth = view.side;
  description.dwHeight = view.side;
  description.lPitch = view.viewPitch;
}

HRESULT lockView(const FoundView& found, IDirectDrawSurface* surface, RECT* rectangle,
                 DDSURFACEDESC* description, DWORD flags, HANDLE event) {
  GameView& view = *found.view;
  // A lost surface is DirectDraw's to refuse, the game's description untouched; the
  // description's own checks are DirectDraw's too.
  if (const HRESULT lost = platform::surfaceIsLost(surface); lost == DDERR_SURFACELOST) {
    return lost;
  }
  const HRESULT described = platform::surfaceGetDesc(surface, description);
  if (!SUCCEEDED(described)) return described;
  // Whatever the lock answers, the game never reads the larger size.
  asTheGameSees(view, *description);
  platform::SurfaceDescription locked(description->dwSize);
  const HRESULT result = onTheViewOnly(found, [&](IDirectDrawSurface* onto) {
    return platform::surfaceLock(onto, locked.get(), flags, rectangle, event);
  });
  if (!SUCCEEDED(result)) return result;
  description->dwFlags |= locked.get()->dwFlags & DDSD_LPSURFACE;
  description->lpSurface = locked.get()->lpSurface;
  description->lPitch = locked.get()->lPitch;
  ++view.open;
  if ((flags & DDLOCK_READONLY) == 0) view.drawn.store(true);
  return result;
}

// A lock or device context of the game's given back: once none is open, a picture that may
// have changed makes the texture anew.
void closed(GameView& view) {
  if (--view.open == 0 && view.top == nullptr && view.drawn.exchange(false)) {
    remakeTexture(view);
  }
}

}  // namespace

HRESULT handleLock(LockMethod original, IDirectDrawSurface* surface, RECT* rectangle,
                   DDSURFACEDESC* description, DWORD flags, HANDLE event) noexcept {
  const FoundView found = textureState().views.find(surface);
  if (!found || description == nullptr) {
    return lockAtOwnSize(original, surface, rectangle, description, flags, event);
  }
  return lockView(found, surface, rectangle, description, flags, event);
}

HRESULT handleUnlock(UnlockMethod original, IDirectDrawSurface* surface,
                     void* rectangle) noexcept {
  const FoundView found = textureState().views.find(surface);
  if (!found) return unlockAtOwnSize(original, surface, rectangle);
  const HRESULT result = platform::surfaceUnlock(found.viewPointer(), rectangle);
  if (SUCCEEDED(result)) closed(*found.view);
  return result;
}

HRESULT handleGetSurfaceDesc(GetSurfaceDescMethod original, IDirectDrawSurface* surface,
                             DDSURFACEDESC* description) noexcept {
  const HRESULT result = original(surface, description);
  if (!SUCCEEDED(result) || description == nullptr) return result;
  if (const FoundView found = textureState().views.find(surface)) {
    asTheGameSees(*found.view, *description);
  }
  return result;
}

HRESULT handleGetDC(GetDCMethod original, IDirectDrawSurface* surface, HDC* dc) noexcept {
  const FoundView found = textureState().views.find(surface);
  if (!found) return original(surface, dc);
  const HRESULT result = onTheView(
      found, surface, [&](IDirectDrawSurface* onto) { return platform::surfaceGetDC(onto, dc); });
  if (SUCCEEDED(result)) {
    ++found.view->open;
    found.view->drawn.store(true);
  }
  return result;
}

HRESULT handleReleaseDC(ReleaseDCMethod original, IDirectDrawSurface* surface, HDC dc) noexcept {
  const FoundView found = textureState().views.find(surface);
  if (!found) return original(surface, dc);
  const HRESULT result = platform::surfaceReleaseDC(found.viewPointer(), dc);
  if (SUCCEEDED(result)) closed(*found.view);
  return result;
}

HRESULT handleSetColorKey(SetColorKeyMethod original, IDirectDrawSurface* surface, DWORD flags,
                          DDCOLORKEY* key) noexcept {
  const HRESULT result = original(surface, flags, key);
  if (!SUCCEEDED(result)) return result;
  // The view's blits use the key the game set.
  if (const FoundView found = textureState().views.find(surface)) {
    platform::surfaceSetColorKey(found.viewPointer(), flags, key);
  }
  return result;
}

HRESULT handleRestore(RestoreMethod original, IDirectDrawSurface* surface) noexcept {
  const HRESULT result = original(surface);
  if (!SUCCEEDED(result)) return result;
  // DirectDraw's memory of the surface went; the game's picture did not. A lock of the
  // game's still open makes the texture when it closes, read-only or not.
  if (const FoundView found = textureState().views.find(surface)) {
    GameView& top = found.view->top != nullptr ? *found.view->top : *found.view;
    if (platform::surfaceIsLost(top.view[kMadeVersion]) == DDERR_SURFACELOST) {
      platform::surfaceRestore(top.view[kMadeVersion]);
    }
    top.madeFrom.store(0);
    viewDrawn(top);
  }
  return result;
}

HRESULT handleQueryInterface(QueryInterfaceMethod original, IDirectDrawSurface* surface,
                             const void* interfaceId, void** answer) noexcept {
  const HRESULT result = original(surface, interfaceId, answer);
  if (!SUCCEEDED(result) || answer == nullptr || *answer == nullptr) return result;
  GameViews& views = textureState().views;
  if (const FoundView found = views.find(surface); found && !views.find(*answer)) {
    views.addPointer(found.view, *answer, platform::surfaceVersionAskedFor(interfaceId));
  }
  return result;
}

HRESULT handleSetSurfaceDesc(SetSurfaceDescMethod original, IDirectDrawSurface* surface,
                             DDSURFACEDESC* description, DWORD flags) noexcept {
  const FoundView found = textureState().views.find(surface);
  if (!found) return original(surface, description, flags);
  GameView& view = *found.view;
  const HRESULT result = platform::surfaceSetSurfaceDesc(found.viewPointer(), description, flags);
  if (!SUCCEEDED(result)) return result;
  platform::SurfaceDescription described(view.descriptionSize);
  if (SUCCEEDED(platform::surfaceGetDesc(view.view[kMadeVersion], described.get()))) {
    view.viewPitch = described.get()->lPitch;
  }
  viewDrawn(view);
  return result;
}
