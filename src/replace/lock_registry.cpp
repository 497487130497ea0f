/*
 * Keeps the open locks in one vector that each operation searches from the front under the same
 * spin guard. add clears a surface's earlier records before it appends, take copies a record out
 * as it removes it, and drop clears without giving anything back.
 */
#include "replace/lock_registry.h"

#include <algorithm>
#include <new>

bool LockRegistry::add(const LockRecord& record) noexcept {
  const platform::SpinGuard held(guard_);
  // This erase stands even when the append then fails, so a failed add leaves the surface with no
  // record.
  std::erase_if(records_, [&](const LockRecord& r) { return r.surface == record.surface; });
  try {
    records_.push_back(record);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

bool LockRegistry::take(const IDirectDrawSurface* surface, LockRecord& record) noexcept {
  const platform::SpinGuard held(guard_);
  const auto found = std::find_if(records_.begin(), records_.end(),
                                  [&](const LockRecord& r) { return r.surface == surface; });
  if (found == records_.end()) return false;
  // Copied before the erase, which ends the element.
  record = *found;
  records_.erase(found);
  return true;
}

void LockRegistry::drop(const IDirectDrawSurface* surface) noexcept {
  const platform::SpinGuard held(guard_);
  std::erase_if(records_, [&](const LockRecord& r) { return r.surface == surface; });
}

std::size_t LockRegistry::size() const noexcept {
  const platform::SpinGuard held(guard_);
  return records_.size();
}
