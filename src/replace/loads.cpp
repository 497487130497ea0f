// Direct3D's Load of one texture into another. Between two surfaces of one size, as
// DirectDraw makes them, Load is DirectDraw's own, and the game's pictures follow; between
// an enlarged texture and one left at the game's size, which DirectDraw refuses for their
// sizes though the game sees them alike, the game's picture is copied instead.
#include "platform/com.h"
#include "replace/handlers.h"
#include "replace/texture_from_view.h"
#include "replace/texture_state.h"

namespace {

// The game's picture of a surface, as surface 1: its view, or the surface itself.
class GamePicture {
 public:
  GamePicture(const FoundView& found, void* texture) {
    if (found) {
      surface_ = found.view->view[0];
      return;
    }
    owned_ = static_cast<IDirectDrawSurface*>(
        platform::queryInterface(texture, platform::Interface::surface));
    surface_ = owned_;
  }
  ~GamePicture() {
    if (owned_ != nullptr) platform::release(owned_);
  }
  GamePicture(const GamePicture&) = delete;
  GamePicture& operator=(const GamePicture&) = delete;
  IDirectDrawSurface* get() const { return surface_; }

 private:
  IDirectDrawSurface* surface_ = nullptr;
  IDirectDrawSurface* owned_ = nullptr;
};

HRESULT copyPicture(const FoundView& to, void* target, const FoundView& from, void* source) {
  const GamePicture into(to, target);
  const GamePicture out(from, source);
  if (into.get() == nullptr || out.get() == nullptr) return DDERR_GENERIC;
  return platform::surfaceBlt(into.get(), nullptr, out.get(), nullptr, DDBLT_WAIT, nullptr);
}

}  // namespace

HRESULT handleTextureLoad(TextureLoadMethod original, void* target, void* source) noexcept {
  GameViews& views = textureState().views;
  const FoundView to = views.find(target);
  const FoundView from = source != nullptr ? views.find(source) : FoundView{};
  const HRESULT result = original(target, source);
  if (!to && !from) return result;
  if (SUCCEEDED(result)) {
    // The texture Direct3D draws came across; the game's picture goes with it.
    if (to && from) copyPicture(to, target, from, source);
    return result;
  }
  if (to && from) return result;
  // One of them is at the game's size, the other enlarged: alike as the game sees them.
  const FoundView& enlarged = to ? to : from;
  if (enlarged.view->top != nullptr) return result;
  if (!SUCCEEDED(copyPicture(to, target, from, source))) return result;
  if (to) remakeTexture(*to.view);
  return DD_OK;
}

namespace {

constexpr LONG kScale = 4;  // the surfaces Direct3D draws to the game's

// The game's picture of the surface: its view, or the surface itself where it is at the
// game's size.
IDirectDrawSurface* asTheGameHasIt(const FoundView& found, IDirectDrawSurface* surface) {
  return found ? found.viewPointer() : surface;
}

HRESULT copyArea(IDirectDrawSurface* into, const POINT* at, IDirectDrawSurface* out, RECT* area) {
  return platform::surfaceBltFast(into, at != nullptr ? static_cast<DWORD>(at->x) : 0,
                                  at != nullptr ? static_cast<DWORD>(at->y) : 0, out, area,
                                  0x10 /* DDBLTFAST_WAIT */);
}

}  // namespace

HRESULT handleDeviceLoad(DeviceLoadMethod original, void* device, IDirectDrawSurface* target,
                         POINT* at, IDirectDrawSurface* source, RECT* area,
                         DWORD flags) noexcept {
  GameViews& views = textureState().views;
  const FoundView to = views.find(target);
  const FoundView from = source != nullptr ? views.find(source) : FoundView{};
  if (!to && !from) return original(device, target, at, source, area, flags);
  if (to && from) {
    // The game's rectangle and point, on the surfaces four times its size.
    POINT largerAt{};
    RECT largerArea{};
    if (at != nullptr) largerAt = {at->x * kScale, at->y * kScale};
    if (area != nullptr) {
      largerArea = {area->left * kScale, area->top * kScale, area->right * kScale,
                    area->bottom * kScale};
    }
    const HRESULT result = original(device, target, at != nullptr ? &largerAt : nullptr, source,
                                    area != nullptr ? &largerArea : nullptr, flags);
    if (SUCCEEDED(result)) copyArea(to.viewPointer(), at, from.viewPointer(), area);
    return result;
  }
  const HRESULT result = original(device, target, at, source, area, flags);
  if (SUCCEEDED(result)) return result;
  // One of them is at the game's size, the other enlarged: alike as the game sees them.
  const FoundView& enlarged = to ? to : from;
  if (enlarged.view->top != nullptr) return result;
  if (!SUCCEEDED(copyArea(asTheGameHasIt(to, target), at, asTheGameHasIt(from, source), area))) {
    return result;
  }
  if (to) remakeTexture(*to.view);
  return DD_OK;
}
