#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/directdraw.h"
#include "platform/threads.h"
#include "replace/mip_levels.h"

// One open lock of a texture-size surface. Both pointers are borrowed from the game and
// only compared or handed on, never followed here.
struct LockRecord {
  IDirectDrawSurface* surface;
  void* pixels;
  bool packed;  // 16-bit pixels in rows of exactly 2,048 bytes, as the lock reported them
  LONG pitch = 0;
  bool level = false;  // a smaller level of an enlarged mipmap chain, not a texture-size lock
  PixelMasks masks{};  // the pixel format, for the dump build
};

// The open locks in the order they were made. Game threads lock and unlock at once, so
// every operation is guarded; none holds the guard longer than its own few steps.
class LockRegistry {
 public:
  // Appends the record. An earlier record of the same surface is stale: a lock of the
  // whole surface succeeded, so the earlier one ended unseen (the surface was released while
  // locked and its pointer given to a new one). False, with nothing added, when memory
  // runs out.
  bool add(const LockRecord& record) noexcept;
  // Takes the surface's oldest record out of the registry; false when it has none.
  bool take(const IDirectDrawSurface* surface, LockRecord& record) noexcept {
    return count_.load(std::memory_order_acquire) != 0 && takeHeld(surface, record);
  }
  // Drops every record of the surface: its pointer now stands for another surface, or none.
  void drop(const IDirectDrawSurface* surface) noexcept {
    if (count_.load(std::memory_order_acquire) != 0) dropHeld(surface);
  }
  std::size_t size() const noexcept;

  // For tests only, defined in tests/support/lock_registry_seams.cpp, not in the module: the
  // records as they are now, oldest first (empty when memory runs out), and none at all.
  std::vector<LockRecord> records() const noexcept;
  void clear() noexcept;

 private:
  bool takeHeld(const IDirectDrawSurface* surface, LockRecord& record) noexcept;
  void dropHeld(const IDirectDrawSurface* surface) noexcept;

  mutable platform::SpinLock guard_;
  std::vector<LockRecord> records_;
  // records_'s size, read without the guard: a surface with no lock open, the usual case,
  // asks nothing more of the registry.
  std::atomic<std::size_t> count_{0};
};
