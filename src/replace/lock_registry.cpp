#include "replace/lock_registry.h"

#include <new>

bool LockRegistry::add(const LockRecord& record) noexcept {
  try {
    records_.push_back(record);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::int32_t LockRegistry::find(const IDirectDrawSurface* surface) const noexcept {
  for (std::size_t i = 0; i < records_.size(); ++i) {
    if (records_[i].surface == surface) return static_cast<std::int32_t>(i);
  }
  return -1;
}

void LockRegistry::removeAt(std::int32_t index) noexcept {
  records_.erase(records_.begin() + index);
}
