#include "intercept/guard.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sched.h>
#endif

namespace intercept::detail {
namespace {

bool held = false;

// An install holds the guard for tens of milliseconds under Wine: a waiter soon sleeps,
// so that a holder of lower priority gets the processor back.
void giveWay(int tries) {
#ifdef _WIN32
  Sleep(tries < 16 ? 0 : 1);
#else
  (void)tries;
  sched_yield();
#endif
}

}  // namespace

Guard::Guard() noexcept {
  for (int tries = 0; __atomic_exchange_n(&held, true, __ATOMIC_ACQUIRE); ++tries) {
    while (__atomic_load_n(&held, __ATOMIC_RELAXED)) giveWay(tries++);
  }
}

Guard::~Guard() { __atomic_store_n(&held, false, __ATOMIC_RELEASE); }

}  // namespace intercept::detail
