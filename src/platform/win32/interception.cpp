#include "intercept/executable_memory.h"
#include "intercept/intercept.h"
#include "platform/interception.h"

namespace platform {

bool retryable(InterceptionStatus status) { return intercept::retryable(status); }
const char* describe(InterceptionStatus status) { return intercept::describe(status); }

InterceptionStatus installInterception(void* target, void* handler, void** slot) {
  return intercept::install(target, handler, slot);
}

void installInterceptions(std::span<InterceptionRequest> requests) {
  intercept::installMany(requests);
}

Interception interceptionOf(const void* routine) { return intercept::find(routine); }

InterceptionStatus forgetInterceptions(const void* begin, std::size_t size) {
  return intercept::forget(begin, size);
}

std::size_t readableBytes(const void* address, std::size_t size) {
  return intercept::detail::readableBytes(address, size);
}

}  // namespace platform
