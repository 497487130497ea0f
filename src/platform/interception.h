#pragma once
// The interception kit (src/intercept), as the module uses it. Its types are the kit's own.
#include <cstddef>
#include <span>

#include "intercept/intercept.h"

namespace platform {

using InterceptionStatus = intercept::Status;
using InterceptionRequest = intercept::Request;
using Interception = intercept::Interception;

// The kit's own word on whether a refusal was of the moment, to be tried again, and on what
// it means.
bool retryable(InterceptionStatus status);
const char* describe(InterceptionStatus status);

// Rewrites the routine at target into a jump to handler. The trampoline, through which the
// routine's own code still runs, is stored in *slot before the jump can lead to handler;
// on failure *slot is null and the routine is unchanged. A routine intercepted already for
// the same handler gives ok and its trampoline again; for another handler, taken.
InterceptionStatus installInterception(void* target, void* handler, void** slot);

// Every request as installInterception does it, with the other threads held once for all.
void installInterceptions(std::span<InterceptionRequest> requests);

// Whether routine was asked for (as a target, or where an indirect jump there leads), the
// last answer and, when intercepted, its handler and trampoline.
Interception interceptionOf(const void* routine);

// The kit's forget: every routine in the size bytes from begin, of a module unloaded, is
// read afresh when it is asked for again.
InterceptionStatus forgetInterceptions(const void* begin, std::size_t size);

// How many of the size bytes from address on can be read, counted from address.
std::size_t readableBytes(const void* address, std::size_t size);

}  // namespace platform
