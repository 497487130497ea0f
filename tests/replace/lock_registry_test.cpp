#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "replace/lock_registry.h"
#include "threads.h"

namespace {

using testing_support::runThreads;

IDirectDrawSurface* surface(std::uintptr_t n) {
  return reinterpret_cast<IDirectDrawSurface*>(n * 0x100);
}
void* pixels(std::uintptr_t n) { return reinterpret_cast<void*>(n * 0x10000); }

std::vector<std::pair<IDirectDrawSurface*, void*>> contents(const LockRegistry& registry) {
  std::vector<std::pair<IDirectDrawSurface*, void*>> records;
  for (const LockRecord& record : registry.records()) {
    records.emplace_back(record.surface, record.pixels);
  }
  return records;
}

TEST(LockRegistry, EmptyHasNothingToTake) {
  LockRegistry registry;
  LockRecord record{};
  EXPECT_FALSE(registry.take(surface(1), record));
  EXPECT_EQ(registry.size(), 0u);
}

TEST(LockRegistry, TakingRemovesOnlyThatSurfacesRecordAndKeepsTheOrder) {
  LockRegistry registry;
  for (std::uintptr_t n = 1; n <= 3; ++n) registry.add({surface(n), pixels(n), true});
  LockRecord record{};
  ASSERT_TRUE(registry.take(surface(2), record));
  EXPECT_EQ(record.surface, surface(2));
  EXPECT_EQ(record.pixels, pixels(2));
  EXPECT_EQ(contents(registry), (std::vector<std::pair<IDirectDrawSurface*, void*>>{
                                    {surface(1), pixels(1)}, {surface(3), pixels(3)}}));
  EXPECT_FALSE(registry.take(surface(2), record)) << "a record is taken once";
}

// A surface released while locked leaves its record; the next surface to get the same
// interface pointer must never be worked on at the old, freed address.
TEST(LockRegistry, ANewLockOfTheSamePointerDropsTheStaleRecord) {
  LockRegistry registry;
  registry.add({surface(1), pixels(1), true});
  registry.add({surface(2), pixels(2), true});
  registry.add({surface(1), pixels(9), true});
  EXPECT_EQ(contents(registry), (std::vector<std::pair<IDirectDrawSurface*, void*>>{
                                    {surface(2), pixels(2)}, {surface(1), pixels(9)}}));
  LockRecord record{};
  ASSERT_TRUE(registry.take(surface(1), record));
  EXPECT_EQ(record.pixels, pixels(9)) << "the live lock's pixels, not the released surface's";
  EXPECT_FALSE(registry.take(surface(1), record));
}

// Game threads lock and unlock their own surfaces at once: each gets back its own record,
// and nothing is lost or left.
TEST(LockRegistry, ThreadsAddingAndTakingAtOnceEachGetTheirOwn) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  LockRegistry registry;
  std::atomic<int> wrong{0};
  runThreads(kThreads, [&](int thread) {
    const auto mine = static_cast<std::uintptr_t>(thread + 1);
    for (int round = 0; round < kRounds; ++round) {
      registry.add({surface(mine), pixels(mine + static_cast<std::uintptr_t>(round)), true});
      LockRecord record{};
      if (!registry.take(surface(mine), record) ||
          record.pixels != pixels(mine + static_cast<std::uintptr_t>(round))) {
        ++wrong;
      }
    }
  });
  EXPECT_EQ(wrong.load(), 0) << "a thread got another's record, or none";
  EXPECT_EQ(registry.size(), 0u);
}

}  // namespace
