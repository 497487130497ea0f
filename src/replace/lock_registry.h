#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/directdraw.h"

// One open lock of a texture-size surface. Both pointers are borrowed from the game and
// only compared or handed on, never followed here.
struct LockRecord {
  IDirectDrawSurface* surface;
  void* pixels;
};

// The open locks in the order they were made.
class LockRegistry {
 public:
  // Appends the record; false, with the registry unchanged, when memory runs out.
  bool add(const LockRecord& record) noexcept;
  // The index of the oldest record of that surface, or -1.
  std::int32_t find(const IDirectDrawSurface* surface) const noexcept;
  const LockRecord& at(std::int32_t index) const noexcept { return records_[index]; }
  // Later records move forward by one place, keeping their order.
  void removeAt(std::int32_t index) noexcept;
  std::size_t size() const noexcept { return records_.size(); }

 private:
  std::vector<LockRecord> records_;
};
