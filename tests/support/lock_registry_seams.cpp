// The lock registry's test seams (seams.h has the others).
#include <new>

#include "replace/lock_registry.h"

std::vector<LockRecord> LockRegistry::records() const noexcept {
  const platform::SpinGuard held(guard_);
  try {
    return records_;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

void LockRegistry::clear() noexcept {
  const platform::SpinGuard held(guard_);
  records_.clear();
  count_.store(0, std::memory_order_release);
}
