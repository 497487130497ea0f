/*
 * A direct-mapped table: the top 12 bits of the key's product choose a slot, keep overwrites its
 * holder, and find compares the whole key.
 */
#include "replace/output_cache.h"

#include <cstring>

bool OutputCache::find(std::uint32_t key, MadePrints& prints) const noexcept {
  const platform::SpinGuard held(guard_);
  const Slot& slot = slots_[slotOf(key)];
  if (!slot.used || slot.key != key) return false;
  prints = slot.prints;
  return true;
}

void OutputCache::keep(std::uint32_t key, const MadePrints& prints) noexcept {
  const platform::SpinGuard held(guard_);
  slots_[slotOf(key)] = {true, key, prints};
}
