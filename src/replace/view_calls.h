#pragma once
// A call of the game's made on its view of an enlarged surface instead of the surface.
#include "replace/game_views.h"

// Refused as DirectDraw refuses it while the surface is lost. DirectDraw marks the surfaces
// of system memory lost with the game's; a view lost while its surface is not is restored,
// with its picture, and the call made again.
template <class Call>
HRESULT onTheView(const FoundView& found, IDirectDrawSurface* surface, Call call) noexcept {
  if (const HRESULT lost = platform::surfaceIsLost(surface); lost == DDERR_SURFACELOST) {
    return lost;
  }
  IDirectDrawSurface* view = found.viewPointer();
  HRESULT result = call(view);
  if (result == DDERR_SURFACELOST && SUCCEEDED(platform::surfaceRestore(view))) {
    result = call(view);
  }
  return result;
}
