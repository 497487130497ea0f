#include "platform/open_observer.h"

namespace platform::detail {

OpenObserver openObserver = nullptr;

}  // namespace platform::detail
