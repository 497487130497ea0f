#include "directdraw/method_tables.h"

#include <iterator>

#include "directdraw/entries.h"
#include "log/texlift_log.h"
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
constexpr const char* kVersionNames[] = {"IDirectDraw", "IDirectDraw2", "IDirectDraw4", "IDirectDraw7", "IDirectDrawSurface", "IDirectDrawSurface2", "IDirectDrawSurface3", "IDirectDrawSurface4", "IDirectDrawSurface7"};  // by platform::Interface

// Each version is asked for once and given back at once; the object is left as it was.
template <class Learn>
void eachVersion(void* object, const platform::Interface* versions, std::size_t count,
                 Learn learn) {
  for (std::size_t i = 0; i < count; ++i) {
    void* version = platform::queryInterface(object, versions[i]);
    if (version == nullptr) continue;
    logEvent("%s: method table %p", kVersionNames[static_cast<int>(versions[i])], tableOf(version));
    learn(version);
    platform::release(version);
  }
}

}  // namespace

void learnDirectDraw(void* object, bool isDirectDraw) {
  if (object == nullptr || !learned.firstSight(tableOf(object))) return;
  logEvent("learning from %s with method table %p", isDirectDraw ? "a DirectDraw object" : "an object COM made", tableOf(object));
  const auto learn = [](void* version) {
    interceptCreateSurface(method(version, kCreateSurfaceSlot));
  };
  if (isDirectDraw) learn(object);
  eachVersion(object, kDirectDrawVersions, std::size(kDirectDrawVersions), learn);
}

void learnSurface(void* surface) {
  if (surface == nullptr || !learned.firstSight(tableOf(surface))) return;
  logEvent("learning from a surface with method table %p", tableOf(surface));
  const auto learn = [](void* version) {
    interceptLock(method(version, kLockSlot));
    interceptUnlock(method(version, kUnlockSlot));
  };
  learn(surface);
  eachVersion(surface, kSurfaceVersions, std::size(kSurfaceVersions), learn);
}

}  // namespace directdraw
