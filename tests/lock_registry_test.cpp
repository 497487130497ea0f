#include <gtest/gtest.h>

#include <vector>

#include "replace/lock_registry.h"

namespace {

// Distinct made-up pointers: surface(2) is 0x200, pixels(2) is 0x20000. Nothing lives there, so
// the tests may only compare them.
IDirectDrawSurface* surface(std::uintptr_t n) {
  return reinterpret_cast<IDirectDrawSurface*>(n * 0x100);
}
void* pixels(std::uintptr_t n) { return reinterpret_cast<void*>(n * 0x10000); }

std::vector<std::pair<IDirectDrawSurface*, void*>> contents(const LockRegistry& registry) {
  std::vector<std::pair<IDirectDrawSurface*, void*>> records;
  for (std::size_t i = 0; i < registry.size(); ++i) {
    const LockRecord& record = registry.at(static_cast<std::int32_t>(i));
    records.emplace_back(record.surface, record.pixels);
  }
  return records;
}

TEST(LockRegistry, EmptyFindsNothing) {
  const LockRegistry registry;
  EXPECT_EQ(registry.size(), 0u);
  EXPECT_EQ(registry.find(surface(1)), -1);
  EXPECT_EQ(registry.find(nullptr), -1);
}

TEST(LockRegistry, RecordsOfOneSurfaceAreUsedOldestFirst) {
  LockRegistry registry;
  ASSERT_TRUE(registry.add({surface(1), pixels(1)}));   // A
  ASSERT_TRUE(registry.add({surface(2), pixels(2)}));   // B
  ASSERT_TRUE(registry.add({surface(1), pixels(3)}));   // A'
  EXPECT_EQ(registry.find(surface(1)), 0);
  EXPECT_EQ(registry.find(surface(2)), 1);
  EXPECT_EQ(registry.find(surface(3)), -1);
  registry.removeAt(0);
  EXPECT_EQ(contents(registry), (decltype(contents(registry)){{surface(2), pixels(2)},
                                                               {surface(1), pixels(3)}}));
  EXPECT_EQ(registry.find(surface(1)), 1);
}

TEST(LockRegistry, RemovalKeepsTheOrderOfTheRest) {
  LockRegistry registry;
  for (std::uintptr_t n = 1; n <= 3; ++n) ASSERT_TRUE(registry.add({surface(n), pixels(n)}));
  registry.removeAt(2);
  EXPECT_EQ(contents(registry), (decltype(contents(registry)){{surface(1), pixels(1)},
                                                               {surface(2), pixels(2)}}));
  registry.removeAt(0);
  EXPECT_EQ(contents(registry), (decltype(contents(registry)){{surface(2), pixels(2)}}));
}

TEST(LockRegistry, SameRecordTwiceIsTwoRecords) {
  LockRegistry registry;
  ASSERT_TRUE(registry.add({surface(1), pixels(1)}));
  ASSERT_TRUE(registry.add({surface(1), pixels(1)}));
  EXPECT_EQ(registry.size(), 2u);
  registry.removeAt(registry.find(surface(1)));
  EXPECT_EQ(registry.find(surface(1)), 0);
}

}  // namespace
