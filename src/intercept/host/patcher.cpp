/*
 * Copies planned jumps into plain memory, with a simulated hold of the other threads that tests
 * can make fail, count or observe. Writes that are not ok on entry are left alone.
 */
#include <atomic>
#include <cstring>

#include "intercept/host/controls.h"
#include "intercept/patcher.h"

namespace intercept {
namespace {

std::atomic<int> failing{0};
std::atomic<long> holds{0};
void (*visitor)() = nullptr;

}  // namespace

namespace detail {

void writeJumps(JumpWrite* writes, std::size_t count) {
  std::size_t writable = 0;
  for (std::size_t w = 0; w < count; ++w) writable += writes[w].status == Status::ok;
  // A batch with nothing to write is no hold: it is neither counted nor uses up a failure.
  if (writable == 0) return;
  ++holds;
  // After failThreadHolds(2) the old values 2 and 1 fail, and 0 succeeds.
  const bool held = failing.fetch_sub(1) <= 0;
  if (!held) {
    for (std::size_t w = 0; w < count; ++w) {
      if (writes[w].status == Status::ok) writes[w].status = Status::threadsNotHeld;
    }
    return;
  }
  // Undoes the step to -1, so successes do not pile up below zero.
  failing.store(0);
  if (visitor != nullptr) visitor();
  for (std::size_t w = 0; w < count; ++w) {
    if (writes[w].status == Status::ok) std::memcpy(writes[w].site, writes[w].jump, kJumpBytes);
  }
}

}  // namespace detail

namespace host {

void failThreadHolds(int times) { failing.store(times); }
long threadHolds() { return holds.load(); }
void whileHeld(void (*visit)()) { visitor = visit; }

}  // namespace host
}  // namespace intercept
