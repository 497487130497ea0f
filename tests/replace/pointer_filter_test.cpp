#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "replace/pointer_filter.h"

namespace {

// 64 KiB of counts: on the heap, not the test's stack.
std::unique_ptr<PointerFilter> fresh() { return std::make_unique<PointerFilter>(); }

const void* pointer(std::uintptr_t at) { return reinterpret_cast<const void*>(at); }

TEST(PointerFilter, APointerIsHeldUntilEveryOneOfItsSlotIsLetGo) {
  const auto filter = fresh();
  EXPECT_FALSE(filter->mayHold(pointer(0x1000)));
  // Two entries of one slot (the same pointer stands for any two that share it).
  filter->added(pointer(0x1000));
  filter->added(pointer(0x1000));
  EXPECT_TRUE(filter->mayHold(pointer(0x1000)));
  filter->removed(pointer(0x1000));
  EXPECT_TRUE(filter->mayHold(pointer(0x1000)));
  filter->removed(pointer(0x1000));
  EXPECT_FALSE(filter->mayHold(pointer(0x1000)));
}

TEST(PointerFilter, ASlotCountedToItsTopHoldsForEver) {
  const auto filter = fresh();
  // More entries than a count holds: the count no longer says how many, so no removal may
  // bring it to zero while one of them is still held.
  for (int i = 0; i < 256; ++i) filter->added(pointer(0x2000));
  EXPECT_TRUE(filter->mayHold(pointer(0x2000)));
  for (int i = 256; i < 300; ++i) filter->added(pointer(0x2000));
  for (int i = 0; i < 255; ++i) filter->removed(pointer(0x2000));
  EXPECT_TRUE(filter->mayHold(pointer(0x2000)));
}

}  // namespace
