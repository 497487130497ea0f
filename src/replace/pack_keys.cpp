#include "replace/pack_keys.h"

#include "log/texlift_log.h"
#include "platform/pack_watch.h"

namespace {

// True on the look that first sees the chord down.
bool pressed(bool down, bool& wasDown) noexcept {
  const bool edge = down && !wasDown;
  wasDown = down;
  return edge;
}

}  // namespace

PackKey PackKeys::look() noexcept {
  // Under Wine each look at a key is a call to its server: Ctrl is asked first, and the
  // others only while it is held.
  const bool control = platform::keyDown(kVirtualControl);
  const bool shift = control && platform::keyDown(kVirtualShift);
  const bool compare = pressed(shift && platform::keyDown(kVirtualF11), compareDown_);
  const bool reload = pressed(shift && platform::keyDown(kVirtualF12), reloadDown_);
  if (compare) return PackKey::compare;
  return reload ? PackKey::reload : PackKey::none;
}

void logPackKeys() noexcept {
  logEvent("keys: %s shows the game's own textures and back, %s reads the pack again "
           "(texlift also reads it again when a file in textures\\ is written)",
           kCompareKeyName, kReloadKeyName);
}
