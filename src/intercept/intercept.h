#pragma once
// The interception kit: rewrites the start of a 32-bit x86 routine into a jump to a handler
// and hands back a trampoline through which the routine's own code still runs.

namespace intercept {

enum class Status {
  ok,
  unreadable,   // the routine's or the handler's bytes cannot be read
  endsTooSoon,  // a jump or a return begins within the first 5 bytes
  cannotMove,   // an instruction there the kit cannot decode or relocate
  branchedInto,  // code further on branches into the bytes that would be moved
  noMemory,     // no executable memory for the trampoline
  notWritable,  // the routine's code could not be made writable
  threadsNotHeld,  // the process's other threads could not all be held for the write
};

// Installs handler in place of the routine at target. An indirect jump through a readable
// pointer (FF 25) at target or at handler is followed, one level. The trampoline is stored
// in *trampoline before the jump can lead to handler, so a handler never finds its slot
// empty; on any failure *trampoline is null and the routine is untouched. Other threads are
// held while the jump is written. Trampolines are never freed; there is no removal.
Status install(void* target, void* handler, void** trampoline);

const char* describe(Status status);

}  // namespace intercept
