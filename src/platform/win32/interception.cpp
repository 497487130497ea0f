#include "intercept/executable_memory.h"
#include "intercept/intercept.h"
#include "platform/interception.h"

namespace platform {

void installInterception(void* target, void* handler, void** slot) {
  intercept::install(target, handler, slot);
}

std::size_t readableBytes(const void* address, std::size_t size) {
  return intercept::detail::readableBytes(address, size);
}

}  // namespace platform
