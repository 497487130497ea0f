#include "intercept/intercept.h"

namespace intercept {

// True where the cause lies in the process's state at that moment, not in the routine's bytes. ok
// falls under default, so false does not mean failure.
bool retryable(Status status) {
  switch (status) {
    case Status::noMemory:
    case Status::notWritable:
    case Status::threadsNotHeld: return true;
    default: return false;
  }
}

const char* describe(Status status) {
  switch (status) {
    case Status::ok: return "installed";
    case Status::unreadable: return "the code cannot be read";
    case Status::endsTooSoon: return "a jump or a return begins within the first 5 bytes";
    case Status::cannotMove: return "an instruction there cannot be moved";
    case Status::branchedInto: return "a branch further on leads into the bytes that would be rewritten";
    case Status::noMemory: return "no memory for the trampoline or the registry";
    case Status::notWritable: return "the code cannot be made writable";
    case Status::threadsNotHeld: return "the other threads could not be held";
    case Status::taken: return "the routine is intercepted already, for another handler";
    case Status::badRange: return "the bytes to forget run past the end of the address space";
  }
  return "unknown status";
}

}  // namespace intercept
