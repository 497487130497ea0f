#include "replace/pack_keys.h"

#include "platform/pack_watch.h"

namespace {

bool chordDown(int functionKey) noexcept {
  return platform::keyDown(functionKey) && platform::keyDown(kVirtualControl) &&
         platform::keyDown(kVirtualShift);
}

// True on the look that first sees the chord down.
bool pressed(int functionKey, bool& wasDown) noexcept {
  const bool down = chordDown(functionKey);
  const bool edge = down && !wasDown;
  wasDown = down;
  return edge;
}

}  // namespace

PackKey PackKeys::look() noexcept {
  const bool compare = pressed(kVirtualF11, compareDown_);
  const bool reload = pressed(kVirtualF12, reloadDown_);
  if (compare) return PackKey::compare;
  return reload ? PackKey::reload : PackKey::none;
}
