#pragma once
#include "platform/files.h"

namespace platform::detail {

// Called with openFile's arguments before each open, so that a test can change the files
// between one open and the next, as another program might (observeOpens, in tests/support).
// Null, the default: nothing.
using OpenObserver = void (*)(const char* path, const char* mode);
extern OpenObserver openObserver;

// Tells the observer, if there is one, of an open about to happen.
void notifyOpen(const char* path, const char* mode);

}  // namespace platform::detail
