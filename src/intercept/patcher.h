#pragma once
// What the kit's registry asks of the code below it: where a target leads, the plan of a
// jump over a routine with its trampoline made, and the jumps written. For Windows and the
// kit's own host tests the plan reads the routine's x86 code (plan.cpp) and the writes hold
// the process's other threads (win32/, host/ writes plain memory); the module's host tests
// put a stand-in of their own below the same registry (platform/host/interception.cpp).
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

// Where code leads: through one indirect jump (FF 25 [cell]) when it is one and the cell can
// be read, otherwise code itself.
std::uint8_t* routineAt(std::uint8_t* code);

// Reads the routine and makes its trampoline; on ok, write holds the jump to be written and
// the trampoline. Called with the kit's guard held.
Status planJump(std::uint8_t* routine, std::uint8_t* handler, JumpWrite& write);

// Writes every jump whose status is ok, holding the other threads once for all of them, and
// moves any thread caught part-way through the moved instructions to the same instruction
// in the trampoline. A write that fails gets notWritable or threadsNotHeld.
void writeJumps(JumpWrite* writes, std::size_t count);

}  // namespace intercept::detail
