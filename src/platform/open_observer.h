#pragma once
#include "platform/files.h"

namespace platform::detail {

// Tells the observer, if there is one, of an open about to happen.
void notifyOpen(const char* path, const char* mode);

}  // namespace platform::detail
