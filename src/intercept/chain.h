#pragma once
// A routine that begins with a jump: another hook layer, an overlay, a forwarder. The jump
// that leads away is rewritten to lead to the handler, and the trampoline is a jump to where
// it led, so that the other layer still runs, behind the handler:
//
//   E9 rel32      at the start   the 5 bytes of the jump; trampoline E9 to its destination
//   FF 25 [cell]  at the start   its first 5 bytes; trampoline FF 25 [cell], which follows
//                                the cell as the other layer leaves it
//   EB rel8 to a long jump       that long jump, as above; the short jump stays. The
//                                hot-patch form is one: EB F9 back to E9 in the 5 bytes of
//                                padding above the routine, whose bytes after the EB the
//                                other layer's trampoline goes on with
//   EB rel8 forward elsewhere    the routine's first 5 bytes; trampoline E9 to where the
//                                short jump went
//
// A short jump back that leads to no long jump is refused (endsTooSoon): the bytes after it
// may be another layer's way back. A jump that leads into the 5 bytes written over it, or
// back to the short jump, is refused (branchedInto).
#include <cstddef>
#include <cstdint>

#include "intercept/decoder.h"
#include "intercept/intercept.h"
#include "intercept/trampoline.h"

namespace intercept {

// Whether first, the instruction at code, is one of the jumps above.
bool chains(const std::uint8_t* code, const Instruction& first);

// As buildTrampoline, for a routine whose first instruction chains.
Status chainTrampoline(const std::uint8_t* code, std::size_t available, std::size_t above,
                       std::uint32_t codeAddress, std::uint8_t* out, std::size_t capacity,
                       std::uint32_t outAddress, TrampolinePlan& plan);

}  // namespace intercept
