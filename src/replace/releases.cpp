// Releases: a surface's Release waits for the module's work on it, so that no pixels are
// freed under that work; what is known of it goes when DirectDraw destroys it.
#include "intercept/intercept.h"
#include "replace/handlers.h"
#include "replace/texture_state.h"

ULONG handleRelease(ReleaseMethod original, IDirectDrawSurface* surface) noexcept {
  TextureState& state = textureState();
  const FoundView found = state.views.find(surface);
  if (!found) {
    const ULONG left = original(surface);
    // A record left from a surface released while locked is not the next surface's.
    if (left == 0) {
      state.lockRegistry.drop(surface);
      state.views.settleOwnSize(surface);
    }
    return left;
  }
  GameView& view = found.view->top != nullptr ? *found.view->top : *found.view;
  for (int tries = 0; view.working.load() != 0; ++tries) intercept::giveWay(tries);
  const ULONG left = original(surface);
  // Where DirectDraw cannot tell the module, a pointer's last reference is the surface's.
  if (left == 0 && !view.toldOfDestruction && found.view->top == nullptr) {
    state.views.forget(found.view);
  }
  state.views.releaseForgotten();
  return left;
}
