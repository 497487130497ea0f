#pragma once
#include "platform/threads.h"

namespace platform {

// One interface version's method may call another's through DirectDraw's own code (Wine's
// surface 1 Unlock calls surface 7's, say), and the module's own calls into DirectDraw may
// reach an intercepted routine. Only the game's own call is handled: a call that arrives
// while this thread is inside an entry already goes straight to its original, so a texture
// is handled exactly once per unlock.
class Outermost {
 public:
  Outermost() noexcept : outermost_(!threadFlag()) {
    if (outermost_) setThreadFlag(true);
  }
  ~Outermost() {
    if (outermost_) setThreadFlag(false);
  }
  Outermost(const Outermost&) = delete;
  Outermost& operator=(const Outermost&) = delete;
  explicit operator bool() const { return outermost_; }

 private:
  bool outermost_;
};

}  // namespace platform
