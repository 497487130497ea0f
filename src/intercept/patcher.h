#pragma once
// Writes jumps over routines while every other thread of the process is held, once for a
// whole batch, and moves any thread caught part-way through the moved instructions to the
// same instruction in the trampoline. Windows' in win32/; the host's stand-in in host/ has
// no threads to hold and writes plain memory.
#include <cstddef>
#include <cstdint>

#include "intercept/intercept.h"
#include "intercept/trampoline.h"

namespace intercept::detail {

struct JumpWrite {
  std::uint8_t* site = nullptr;  // where the 5 bytes go
  std::uint8_t jump[kJumpBytes] = {};
  TrampolinePlan plan;           // what was moved from the site
  std::uint8_t* trampoline = nullptr;
  Status status = Status::ok;    // then ok, notWritable or threadsNotHeld
  std::uint32_t protection = 0;  // the site's own, while it is written
};

// Writes every jump whose status is ok, holding the other threads once for all of them.
void writeJumps(JumpWrite* writes, std::size_t count);

#if defined(_WIN32)
// Threads found inside the moved instructions and moved to the trampoline, since start: for
// the live tests (threadsMoved, in tests/support).
extern long movedThreads;
#endif

}  // namespace intercept::detail
