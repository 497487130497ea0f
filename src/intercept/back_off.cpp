#include "intercept/intercept.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>

#include <atomic>

#include "intercept/host/controls.h"
#endif

namespace intercept {

#ifdef _WIN32

// SwitchToThread runs another ready thread of any priority on this processor, where there is
// one; after a while of that the waiter sleeps, and every ready thread gets its turn.
void giveWay(int tries) noexcept {
  if (tries < 16 && SwitchToThread()) return;
  Sleep(1);
}

#else

namespace {
std::atomic<long> waits{0};
}  // namespace

void giveWay(int) noexcept {
  waits.fetch_add(1, std::memory_order_relaxed);
  sched_yield();
}

namespace host {
long givenWay() { return waits.load(std::memory_order_relaxed); }
}  // namespace host

#endif

}  // namespace intercept
