#include "module/ddraw_reload.h"

#include <cstring>

#include "log/texlift_log.h"
#include "module/interception_table.h"
#include "platform/loader.h"

namespace {

// The system calls with its loader lock held, one notification at a time.
int unloads = 0;
bool awaitingReload = false;

void onModule(const platform::ModuleEvent& event) {
  if (!event.loaded) {
    if (event.base == nullptr || event.base != installedImage()) return;
    const intercept::Status forgotten = forgetInstallation({event.base, event.size});
    awaitingReload = true;
    ++unloads;
    if (forgotten == intercept::Status::ok) {
      logEvent("ddraw.dll at %p unloaded by the game (unload %d): what texlift knew of it is "
               "forgotten, and the next ddraw.dll loaded is intercepted afresh", event.base,
               unloads);
    } else {
      logEvent("ddraw.dll at %p unloaded by the game (unload %d): the interception kit "
               "forgets none of it: %s", event.base, unloads, intercept::describe(forgotten));
    }
    return;
  }
  // A drop-in loaded again hands the real DirectDraw over itself.
  if (!awaitingReload || std::strcmp(event.name, "ddraw.dll") != 0) return;
  logEvent("ddraw.dll loaded again at %p (after unload %d): intercepted afresh", event.base,
           unloads);
  if (installInterceptionsOnce(event.base)) awaitingReload = false;
}

}  // namespace

void watchDirectDrawReloads() {
  if (platform::watchModules(&onModule)) return;
  logEvent("the system tells no module loads (Windows XP): a ddraw.dll the game unloads and "
           "loads again is not intercepted again");
}
