#include "intercept/intercept.h"
#include "platform/interception.h"

namespace platform {

void installInterception(void* target, void* handler, void** slot) {
  intercept::install(target, handler, slot);
}

}  // namespace platform
