#pragma once
#include "platform/files.h"

namespace platform::detail {

// Called with openFile's arguments before each open, so that a test can change the files
// between one open and the next, as another program might (observeOpens, in tests/support).
// A dormant pointer: null, and nothing is called, unless a test sets it.
using OpenObserver = void (*)(const char* path, const char* mode);
extern OpenObserver openObserver;

}  // namespace platform::detail
