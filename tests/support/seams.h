#pragma once
// The test seams of the module's libraries, defined here in test support so that none of them
// ends up in the shipped module: each sets or reads what the libraries keep for their work.
#include "platform/open_observer.h"

namespace platform {
// Sets the observer that openFile calls before each open; null, the default: none.
void observeOpens(detail::OpenObserver observer);
}  // namespace platform

// The log's restart, a file of its own in the log's library.
#include "log/log_restart.h"

#if defined(_WIN32)
#include "directdraw/entries.h"

namespace directdraw {
// Intercepts the routine as the method; true when the kit says it is intercepted now.
bool intercept(Method method, void* routine);
}  // namespace directdraw
#endif
