#include "intercept/guard.h"

#include "intercept/intercept.h"

namespace intercept::detail {
namespace {

bool held = false;

}  // namespace

// An install holds the guard for tens of milliseconds under Wine: a waiter soon sleeps, so
// that a holder of lower priority gets the processor back.
Guard::Guard() noexcept {
  for (int tries = 0; __atomic_exchange_n(&held, true, __ATOMIC_ACQUIRE);) {
    while (__atomic_load_n(&held, __ATOMIC_RELAXED)) giveWay(tries++);
  }
}

Guard::~Guard() { __atomic_store_n(&held, false, __ATOMIC_RELEASE); }

}  // namespace intercept::detail
