#include "replace/lock_registry.h"

#include <algorithm>
#include <new>

bool LockRegistry::add(const LockRecord& record) noexcept {
  const platform::SpinGuard held(guard_);
  std::erase_if(records_, [&](const LockRecord& r) { return r.surface == record.surface; });
  try {
    records_.push_back(record);
    count_.store(records_.size(), std::memory_order_release);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool LockRegistry::takeHeld(const IDirectDrawSurface* surface, LockRecord& record) noexcept {
  const platform::SpinGuard held(guard_);
  const auto found = std::find_if(records_.begin(), records_.end(),
                                  [&](const LockRecord& r) { return r.surface == surface; });
  if (found == records_.end()) return false;
  record = *found;
  records_.erase(found);
  count_.store(records_.size(), std::memory_order_release);
  return true;
}

void LockRegistry::dropHeld(const IDirectDrawSurface* surface) noexcept {
  const platform::SpinGuard held(guard_);
  std::erase_if(records_, [&](const LockRecord& r) { return r.surface == surface; });
  count_.store(records_.size(), std::memory_order_release);
}

std::size_t LockRegistry::size() const noexcept {
  const platform::SpinGuard held(guard_);
  return records_.size();
}
