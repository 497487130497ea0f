#include "platform/open_observer.h"

namespace platform {
namespace {
OpenObserver observer = nullptr;
}

void observeOpens(OpenObserver newObserver) { observer = newObserver; }

namespace detail {
void notifyOpen(const char* path, const char* mode) {
  if (observer != nullptr) observer(path, mode);
}
}  // namespace detail

}  // namespace platform
