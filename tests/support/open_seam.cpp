/*
 * Puts the given observer into the platform library's own variable, replacing the last one.
 */
#include "seams.h"

namespace platform {

void observeOpens(detail::OpenObserver observer) { detail::openObserver = observer; }

}  // namespace platform
