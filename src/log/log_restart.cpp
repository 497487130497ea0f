#include "log/log_restart.h"

#include "log/log_session.h"

void restartLog() noexcept {
  using log_detail::session;
  const platform::SpinGuard held(session.guard);
  if (session.file != nullptr) std::fclose(session.file);
  session.file = nullptr;
  session.started = false;
}
