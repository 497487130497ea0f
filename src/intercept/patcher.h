#pragma once
// Writes the jump over a routine's first 5 bytes while every other thread of the process is
// held, and moves any thread caught part-way through the moved instructions to the same
// instruction in the trampoline.
#include <cstdint>

#include "intercept/intercept.h"
#include "intercept/trampoline.h"

namespace intercept::detail {

Status writeJumpOver(std::uint8_t* routine, const std::uint8_t (&jump)[kJumpBytes],
                     const TrampolinePlan& plan, std::uint8_t* trampoline);

// Threads found inside the moved instructions and moved to the trampoline, since start.
long threadsMoved();

}  // namespace intercept::detail
