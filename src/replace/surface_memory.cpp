/*
 * Maps each surface pointer to its facts and keeps a running total of promised bytes in step with
 * the map, all under one guard. A generation number tells one life of a pointer from the next, so
 * a late forget cannot remove the facts of a newer surface.
 */
#include "replace/surface_memory.h"

#include <new>

bool SurfaceMemory::find(const IDirectDrawSurface* surface, SurfaceFacts& facts) const noexcept {
  const platform::SpinGuard held(guard_);
  const auto found = facts_.find(surface);
  if (found == facts_.end()) return false;
  facts = found->second;
  return true;
}

bool SurfaceMemory::remember(IDirectDrawSurface* surface, const SurfaceFacts& facts) noexcept {
  const platform::SpinGuard held(guard_);
  try {
    // The insertion comes before the counters change, so running out of memory leaves them as they
    // were.
    auto [place, added] = facts_.try_emplace(surface);
    // A known surface keeps its number whatever facts carries; new ones count from 1, since
    // generationOf gives 0 for none.
    const std::uint64_t generation = added ? ++generations_ : place->second.generation;
    // A new entry holds 0 here. Replacing a promise of 100 with 0 lowers the total by 100.
    promised_ -= place->second.promisedBytes;
    place->second = facts;
    place->second.generation = generation;
    promised_ += facts.promisedBytes;
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::uint64_t SurfaceMemory::generationOf(const IDirectDrawSurface* surface) const noexcept {
  const platform::SpinGuard held(guard_);
  const auto found = facts_.find(surface);
  return found == facts_.end() ? 0 : found->second.generation;
}

void SurfaceMemory::forgetLocked(const IDirectDrawSurface* surface) {
  const auto found = facts_.find(surface);
  if (found == facts_.end()) return;
  promised_ -= found->second.promisedBytes;
  facts_.erase(found);
}

void SurfaceMemory::forget(const IDirectDrawSurface* surface,
                           std::uint64_t generation) noexcept {
  const platform::SpinGuard held(guard_);
  const auto found = facts_.find(surface);
  if (found == facts_.end() || found->second.generation != generation) return;
  // A chain's smaller levels go with its top, without a Release of their own.
  const SurfaceFacts top = found->second;
  for (int i = 0; i < top.levelCount; ++i) {
    const auto level = facts_.find(top.levels[i]);
    // A level's pointer may by now stand for another surface, whose facts name another top and
    // must stay.
    if (level != facts_.end() && level->second.top == surface) forgetLocked(top.levels[i]);
  }
  forgetLocked(surface);
}

std::uint64_t SurfaceMemory::promisedBytes() const noexcept {
  const platform::SpinGuard held(guard_);
  return promised_;
}

std::size_t SurfaceMemory::size() const noexcept {
  const platform::SpinGuard held(guard_);
  return facts_.size();
}
