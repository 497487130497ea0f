// Blits: into and from an enlarged surface they are made on the game's view, with the game's
// own rectangles, colour keys and effects, so that 2D use of a surface is exactly the game's
// own; a view blitted into then makes its texture anew.
#include "replace/handlers.h"
#include "replace/texture_from_view.h"
#include "replace/texture_state.h"
#include "replace/view_calls.h"

namespace {

struct Ends {
  FoundView target;
  FoundView source;
};

Ends endsOf(IDirectDrawSurface* target, IDirectDrawSurface* source) {
  GameViews& views = textureState().views;
  return {views.find(target), source != nullptr ? views.find(source) : FoundView{}};
}

IDirectDrawSurface* asTheGameHasIt(const FoundView& found, IDirectDrawSurface* surface) {
  return found ? found.viewPointer() : surface;
}

// On the game's pictures where either end is enlarged, as the game sees them; a blit into an
// enlarged surface makes its texture anew. DirectDraw's own blit between any others.
template <class Original, class Blit>
HRESULT blitAsTheGameSees(IDirectDrawSurface* target, IDirectDrawSurface* source,
                          Original original, Blit blit) {
  const Ends ends = endsOf(target, source);
  if (!ends.target && !ends.source) return original();
  IDirectDrawSurface* from = asTheGameHasIt(ends.source, source);
  const auto onto = [&](IDirectDrawSurface* to) { return blit(to, from); };
  const HRESULT result = ends.target ? onTheView(ends.target, target, onto) : onto(target);
  if (SUCCEEDED(result) && ends.target) viewDrawn(*ends.target.view);
  return result;
}

}  // namespace

HRESULT handleBlt(BltMethod original, IDirectDrawSurface* target, RECT* targetRectangle,
                  IDirectDrawSurface* source, RECT* sourceRectangle, DWORD flags,
                  void* effects) noexcept {
  return blitAsTheGameSees(
      target, source,
      [&] { return original(target, targetRectangle, source, sourceRectangle, flags, effects); },
      [&](IDirectDrawSurface* to, IDirectDrawSurface* from) {
        return platform::surfaceBlt(to, targetRectangle, from, sourceRectangle, flags, effects);
      });
}

HRESULT handleBltFast(BltFastMethod original, IDirectDrawSurface* target, DWORD x, DWORD y,
                      IDirectDrawSurface* source, RECT* sourceRectangle, DWORD flags) noexcept {
  return blitAsTheGameSees(
      target, source, [&] { return original(target, x, y, source, sourceRectangle, flags); },
      [&](IDirectDrawSurface* to, IDirectDrawSurface* from) {
        return platform::surfaceBltFast(to, x, y, from, sourceRectangle, flags);
      });
}
