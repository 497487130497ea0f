#pragma once

#include <cstddef>

namespace platform {

// Rewrites the routine at target into a jump to handler. The trampoline, through which the
// routine's own code still runs, is stored in *slot before the jump can lead to handler;
// on failure *slot is null and the routine is unchanged.
void installInterception(void* target, void* handler, void** slot);

// How many of the size bytes from address on can be read, counted from address.
std::size_t readableBytes(const void* address, std::size_t size);

}  // namespace platform
