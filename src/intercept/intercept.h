#pragma once
// The interception kit: rewrites the start of a 32-bit x86 routine into a jump to a handler
// and hands back a trampoline through which the routine's own code still runs. A routine
// that already begins with a jump, another hook layer's or a forwarder's, is chained: that
// jump is what leads to the handler, and the trampoline goes where it went (chain.h).
//
// The kit owns its installs: one guard around them all, and a registry of every routine it
// was asked for, so that a routine is rewritten once however often it is asked for. It
// stands on the system alone and includes nothing of the module's.
#include <cstddef>
#include <span>

namespace intercept {

enum class Status {
  ok,
  unreadable,   // the routine's or the handler's bytes cannot be read
  endsTooSoon,  // a jump or a return begins within the first 5 bytes, and does not chain
  cannotMove,   // an instruction there the kit cannot decode or relocate
  branchedInto,  // code further on branches into the bytes that would be rewritten
  noMemory,     // no memory for the trampoline or the registry
  notWritable,  // the routine's code could not be made writable
  threadsNotHeld,  // the process's other threads could not all be held for the write
  taken,        // the routine is intercepted already, for another handler
  badRange,     // the bytes to forget run past the end of the address space
};

// Whether a later install of the same routine tries again: the refusal came from the
// moment, not from the routine's bytes. Any other refusal is final: the registry keeps it and
// answers a later install with it at once, without reading the code again.
bool retryable(Status status);

const char* describe(Status status);

// Installs handler in place of the routine at target. An indirect jump through a readable
// pointer (FF 25) at target or at handler is followed, one level. The trampoline is stored
// in *trampoline (when not null) before the jump can lead to handler, so a handler never
// finds its slot empty; on any failure *trampoline is null and the routine is untouched.
// A routine intercepted already for the same handler gives ok and the same trampoline,
// without writing anything. Other threads are held while the jump is written. Trampolines
// are never freed; there is no removal. Any thread may call it.
Status install(void* target, void* handler, void** trampoline);

struct Request {
  void* target = nullptr;
  void* handler = nullptr;
  void** trampoline = nullptr;  // as install's
  Status status = Status::ok;   // install's result for this request
};

// Every request as install does it, in one step: the other threads are held once for all
// of them, and every trampoline is stored before any jump leads to its handler.
void installMany(std::span<Request> requests);

// What the kit knows of a routine, found by the target it was asked for or by the routine
// an indirect jump there led to.
struct Interception {
  bool known = false;          // the kit was asked for it
  Status status = Status::ok;  // the last answer
  void* handler = nullptr;
  void* trampoline = nullptr;  // null unless status is ok
};
Interception find(const void* routine);

// Forgets every routine asked for whose code lies in the size bytes from begin, as when the
// module that held it has been unloaded: the registry no longer answers for them, so an
// install of an address there reads the code afresh, for any handler. A target there that
// led to a routine elsewhere is forgotten as a target only; that routine stays
// intercepted. Nothing is read or written there, and the trampolines stay. ok, or badRange
// when the bytes would run past the end of the address space (nothing is forgotten).
Status forget(const void* begin, std::size_t size);

// How many of the size bytes from address on are committed and readable, counted from
// address: what the kit reads before it reads code.
std::size_t readableBytes(const void* address, std::size_t size);

// The back-off of every wait of unknown length, the kit's guard's among them; tries counts
// the waits so far. It gives the processor to another ready thread at first, then sleeps,
// so that a thread of lower priority that is to end the wait runs too: under Wine a yield
// alone never lets one run while the waiter is ready.
void giveWay(int tries) noexcept;

}  // namespace intercept
