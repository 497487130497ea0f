#pragma once
// The kit's one lock, held around every install and every look into the registry: the
// registry and the trampoline block are shared by every thread that installs. It needs no
// set-up, so it works from the module's first moment, and it is never held across a call
// into the game.
namespace intercept::detail {

class Guard {
 public:
  Guard() noexcept;
  ~Guard();
  Guard(const Guard&) = delete;
  Guard& operator=(const Guard&) = delete;
};

}  // namespace intercept::detail
