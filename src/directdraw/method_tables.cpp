#include "directdraw/method_tables.h"

#include <iterator>

#include "directdraw/entries.h"
#include "platform/directdraw.h"
#include "platform/threads.h"

namespace directdraw {
namespace {

void* method(void* object, int slot) { return (*static_cast<void* const* const*>(object))[slot]; }
const void* tableOf(void* object) { return *static_cast<const void* const*>(object); }

// The method tables whose objects have been learned from already: every later object with
// one of them needs no questions.
class LearnedTables {
 public:
  // True the first time a table is seen, and then never again.
  bool firstSight(const void* table) {
    const platform::SpinGuard held(guard_);
    for (int i = 0; i < count_; ++i) {
      if (tables_[i] == table) return false;
    }
    if (count_ < kMost) tables_[count_++] = table;
    return true;
  }

 private:
  static constexpr int kMost = 32;
  platform::SpinLock guard_;
  const void* tables_[kMost] = {};
  int count_ = 0;
};

LearnedTables learned;

// Each version is asked for once and given back at once; the object is left as it was.
template <class Learn>
void eachVersion(void* object, const platform::Interface* versions, std::size_t count,
                 Learn learn) {
  for (std::size_t i = 0; i < count; ++i) {
    void* version = platform::queryInterface(object, versions[i]);
    if (version == nullptr) continue;
    learn(version);
    platform::release(version);
  }
}

}  // namespace

void learnDirectDraw(void* object, bool isDirectDraw) {
  if (object == nullptr || !learned.firstSight(tableOf(object))) return;
  const auto learn = [](void* version) {
    interceptCreateSurface(method(version, kCreateSurfaceSlot));
  };
  if (isDirectDraw) learn(object);
  eachVersion(object, kDirectDrawVersions, std::size(kDirectDrawVersions), learn);
}

void learnSurface(void* surface, SurfaceMethods methods) {
  if (surface == nullptr || !learned.firstSight(tableOf(surface))) return;
  const auto learn = [methods](void* version) {
    if (methods == SurfaceMethods::all) {
      interceptLock(method(version, kLockSlot));
      interceptUnlock(method(version, kUnlockSlot));
    }
    interceptRelease(method(version, platform::kReleaseSlot));
    interceptBlt(method(version, platform::kBltSlot));
    interceptBltFast(method(version, platform::kBltFastSlot));
  };
  learn(surface);
  eachVersion(surface, kSurfaceVersions, std::size(kSurfaceVersions), learn);
}

}  // namespace directdraw
