#include <cstdio>

#include "platform/message_box.h"

namespace platform {

// The host has no window system: the box becomes a line on standard error.
void showMessageBox(const char* text, const char* caption) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
  std::fflush(stderr);
}

}  // namespace platform
