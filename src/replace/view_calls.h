#pragma once
// A call of the game's made on its view of an enlarged surface instead of the surface.
#include "replace/game_views.h"

// The call made on the view; a view DirectDraw marked lost while its surface is not is
// restored, with its picture, and the call made again.
template <class Call>
HRESULT onTheViewOnly(const FoundView& found, Call call) noexcept {
  IDirectDrawSurface* view = found.viewPointer();
  HRESULT result = call(view);
  if (result == DDERR_SURFACELOST && SUCCEEDED(platform::surfaceRestore(view))) {
    result = call(view);
  }
  return result;
}

// Refused as DirectDraw refuses it while the surface is lost.
template <class Call>
HRESULT onTheView(const FoundView& found, IDirectDrawSurface* surface, Call call) noexcept {
  if (const HRESULT lost = platform::surfaceIsLost(surface); lost == DDERR_SURFACELOST) {
    return lost;
  }
  return onTheViewOnly(found, call);
}
