/*
 * Hands an open's path and mode to the observer, if one is set.
 */
#include "platform/open_observer.h"

namespace platform::detail {

OpenObserver openObserver = nullptr;

void notifyOpen(const char* path, const char* mode) {
  if (openObserver != nullptr) openObserver(path, mode);
}

}  // namespace platform::detail
