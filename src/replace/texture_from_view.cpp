#include "replace/texture_from_view.h"

#include <optional>

#include "platform/directdraw.h"
#include "replace/make_texture.h"
#include "replace/texture_constants.h"
#include "replace/texture_state.h"

namespace {

// Counts the module's work on the view's surfaces, which their Release waits for.
class Working {
 public:
  explicit Working(GameView& view) : view_(view) { ++view_.working; }
  ~Working() { --view_.working; }
  Working(const Working&) = delete;
  Working& operator=(const Working&) = delete;

 private:
  GameView& view_;
};

// A whole lock of a surface that hands out at least side x side pixels of the format.
class Locked {
 public:
  Locked(IDirectDrawSurface* surface, DWORD descriptionSize, DWORD flags, DWORD side,
         int bytesPerPixel)
      : surface_(surface), description_(descriptionSize) {
    result_ = platform::surfaceLock(surface, description_.get(), flags | DDLOCK_WAIT);
    const DDSURFACEDESC& d = *description_.get();
    usable_ = SUCCEEDED(result_) && d.lpSurface != nullptr && d.dwWidth >= side &&
              d.dwHeight >= side && d.lPitch >= static_cast<LONG>(side * bytesPerPixel);
  }
  ~Locked() {
    if (SUCCEEDED(result_)) platform::surfaceUnlock(surface_);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

  explicit operator bool() const { return usable_; }
  void* pixels() { return description_.get()->lpSurface; }
  LONG pitch() { return description_.get()->lPitch; }

 private:
  IDirectDrawSurface* surface_;
  platform::SurfaceDescription description_;
  HRESULT result_;
  bool usable_ = false;
};

// False when a level could not be made.
bool makeLevels(GameView& top, Locked& topTexture) {
  if (!canAverage(top.masks)) return true;
  const void* above = topTexture.pixels();
  LONG abovePitch = topTexture.pitch();
  // Each level stays locked while the next is made from it.
  std::optional<Locked> held[2];
  for (std::size_t i = 0; i < top.levels.size(); ++i) {
    const GameView& level = *top.levels[i];
    const DWORD side = static_cast<DWORD>(kTextureSide) * level.side / top.side;
    std::optional<Locked>& current = held[i % 2];
    current.emplace(level.real[kMadeVersion], top.descriptionSize, 0, side, top.bytesPerPixel);
    if (!*current) return false;
    halveLevel(above, abovePitch, current->pixels(), current->pitch(), static_cast<int>(side),
               top.masks);
    above = current->pixels();
    abovePitch = current->pitch();
    held[(i + 1) % 2].reset();
  }
  return true;
}

}  // namespace

void remakeTexture(GameView& view) noexcept {
  if (view.top != nullptr) return;
  const Working working(view);
  Locked picture(view.view[kMadeVersion], view.descriptionSize, DDLOCK_READONLY, view.side,
                 view.bytesPerPixel);
  if (!picture) return;
  const Picture game{picture.pixels(), picture.pitch(), static_cast<int>(view.side),
                     view.bytesPerPixel};
  const std::uint32_t key = keyOfPicture(game);
  if (view.madeFrom.load() == (GameView::kMadeFrom | key)) return;
  Locked texture(view.real[kMadeVersion], view.descriptionSize, 0, kTextureSide,
                 view.bytesPerPixel);
  if (!texture) return;
  textureState().views.settle(view);
  const TextureOutcome outcome =
      makeTexture(game, key, texture.pixels(), texture.pitch(), view.masks);
  const bool whole = view.levels.empty() || makeLevels(view, texture);
  // A stretched picture unchanged makes the same texture again; a catalogued one is read
  // again, as its file may have been written anew since.
  const bool again = whole && outcome == TextureOutcome::stretched;
  view.madeFrom.store(again ? GameView::kMadeFrom | key : 0);
}

void viewDrawn(GameView& view) noexcept {
  if (view.top != nullptr) return;
  view.drawn.store(true);
  if (view.open.load() == 0 && view.drawn.exchange(false)) remakeTexture(view);
}
