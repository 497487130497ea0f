// The method tables the module learns from live objects, on the host: over the kit's own
// registry, with the tests' installer standing for the code. A surface here is a pointer to
// its method table, table and routines in one image of memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "directdraw/image.h"
#include "directdraw/method_tables.h"
#include "directdraw/unloaded_image.h"
#include "intercept/host/controls.h"
#include "intercept/intercept.h"
#include "platform/com_slots.h"
#include "platform/host/host_controls.h"

namespace {

struct Image {
  alignas(16) std::uint8_t bytes[0x1000] = {};
  void* const* table() const { return reinterpret_cast<void* const*>(bytes); }
  void* surface() { return &object; }
  void* lock() const { return table()[platform::kLockSlot]; }

  Image() {
    auto* const slots = reinterpret_cast<void**>(bytes);
    for (int slot = 0; slot < platform::kSurfaceMethods; ++slot) slots[slot] = bytes + 0x400 + 16 * slot;
  }
  ~Image() {
    directdraw::forgetImage({bytes, sizeof bytes});
    platform::host::setInstaller(nullptr);
  }
  void* object = bytes;  // what a surface's pointer leads to: its method table
};

// The installer's record, and what it answers.
std::mutex installerGuard;
std::vector<void*> installed;
std::atomic<bool> refusing{false};

void* record(void* target) {
  const std::lock_guard<std::mutex> held(installerGuard);
  installed.push_back(target);
  return static_cast<std::uint8_t*>(target) + 1;
}

void* refusingWhileAsked(void* target, void*) { return refusing.load() ? nullptr : record(target); }

int timesInstalled(void* target) {
  const std::lock_guard<std::mutex> held(installerGuard);
  int times = 0;
  for (void* t : installed) times += t == target;
  return times;
}

// A refusal of the moment (the routine's code could not be written, as threads that cannot be
// held) leaves the table to be learned again from the next object, and the kit, whose
// registry keeps that answer, reads and writes the routine afresh then; once written, a
// further object asks nothing more of it.
TEST(LearnedTables, ARefusalOfTheMomentIsTriedAgainAtTheNextObject) {
  installed.clear();
  refusing.store(true);
  platform::host::setInstaller(&refusingWhileAsked);
  Image image;

  directdraw::learnSurface(image.surface());
  refusing.store(false);
  const intercept::Interception refused = intercept::find(image.lock());
  EXPECT_TRUE(refused.known);
  EXPECT_EQ(refused.status, intercept::Status::notWritable);
  EXPECT_TRUE(intercept::retryable(refused.status));

  directdraw::learnSurface(image.surface());
  const intercept::Interception written = intercept::find(image.lock());
  EXPECT_EQ(written.status, intercept::Status::ok);
  EXPECT_EQ(written.trampoline, static_cast<std::uint8_t*>(image.lock()) + 1);
  EXPECT_EQ(timesInstalled(image.lock()), 1);

  directdraw::learnSurface(image.surface());
  EXPECT_EQ(timesInstalled(image.lock()), 1) << "a table learned is not learned again";
}

// A thread that meets a table another thread is learning goes on only once it is learned:
// before, its call would go through a routine that does not lead to its entry yet. The first
// thread is held inside its install by a lock the test holds, until the second is seen
// waiting or has gone on.
std::mutex learning;
std::atomic<bool> insideInstall{false};

void* heldInside(void* target, void*) {
  insideInstall.store(true);
  const std::lock_guard<std::mutex> held(learning);
  return record(target);
}

TEST(LearnedTables, AThreadMeetingATableBeingLearnedGoesOnOnceItIsLearned) {
  installed.clear();
  insideInstall.store(false);
  platform::host::setInstaller(&heldInside);
  Image image;

  std::unique_lock<std::mutex> hold(learning);
  std::thread first([&] { directdraw::learnSurface(image.surface()); });
  while (!insideInstall.load()) std::this_thread::yield();

  std::atomic<bool> finishedLearning{false};
  std::atomic<bool> wentOn{false};
  std::atomic<bool> wentOnBeforeTheTableWasLearned{false};
  const long waitsBefore = intercept::host::givenWay();
  std::thread second([&] {
    directdraw::learnSurface(image.surface());
    wentOnBeforeTheTableWasLearned.store(!finishedLearning.load());
    wentOn.store(true);
  });
  while (!wentOn.load() && intercept::host::givenWay() == waitsBefore) std::this_thread::yield();
  finishedLearning.store(true);
  hold.unlock();
  first.join();
  second.join();

  EXPECT_FALSE(wentOnBeforeTheTableWasLearned.load())
      << "the second thread went on while the first was still learning the table";
  EXPECT_EQ(intercept::find(image.lock()).status, intercept::Status::ok);
}

}  // namespace
