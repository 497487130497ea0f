#include "directdraw/method_tables.h"

#include <iterator>

#include "directdraw/entries.h"
#include "directdraw/image.h"
#include "intercept/intercept.h"
#include "log/texlift_log.h"
#include "platform/directdraw.h"
#include "platform/threads.h"

namespace directdraw {
namespace {

void* method(void* object, int slot) { return (*static_cast<void* const* const*>(object))[slot]; }
const void* tableOf(void* object) { return *static_cast<const void* const*>(object); }

// The method tables learned from already, and those another thread is learning now. A
// thread that meets a table being learned waits for it, so that no thread goes on through
// a routine of that table before it leads to its entry.
class LearnedTables {
 public:
  // True when the caller is to learn the table now; false once it is learned, if need be
  // after another thread has finished learning it.
  bool startLearning(const void* table) {
    for (int tries = 0;; intercept::giveWay(tries++)) {
      {
        const platform::SpinGuard held(guard_);
        Table* known = find(table);
        if (known == nullptr) {
          if (count_ < kMost) tables_[count_++] = {table, false};
          return true;
        }
        if (known->learned) return false;
      }
    }
  }
  // A table whose routines were all intercepted, or refused for good, is learned; one with
  // a refusal of the moment is forgotten, to be learned again from the next object.
  void doneLearning(const void* table, bool settled) {
    const platform::SpinGuard held(guard_);
    Table* known = find(table);
    if (known == nullptr) return;
    if (settled) {
      known->learned = true;
    } else {
      *known = tables_[--count_];
    }
  }
  // Tables of an image that is gone: the next image's, at the same place or not, is learned
  // afresh.
  void forget(const ImageRange& image) {
    const platform::SpinGuard held(guard_);
    for (int i = count_; i-- > 0;) {
      if (image.holds(tables_[i].table)) tables_[i] = tables_[--count_];
    }
  }

 private:
  struct Table {
    const void* table;
    bool learned;
  };
  Table* find(const void* table) {
    for (int i = 0; i < count_; ++i) {
      if (tables_[i].table == table) return &tables_[i];
    }
    return nullptr;
  }

  static constexpr int kMost = 32;
  platform::SpinLock guard_;
  Table tables_[kMost] = {};
  int count_ = 0;
};

LearnedTables learned;
constexpr const char* kVersionNames[] = {"IDirectDraw", "IDirectDraw2", "IDirectDraw4", "IDirectDraw7", "IDirectDrawSurface", "IDirectDrawSurface2", "IDirectDrawSurface3", "IDirectDrawSurface4", "IDirectDrawSurface7", "IDirect3DTexture", "IDirect3DTexture2", "IDirect3D7"};  // by platform::Interface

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

// A routine in more than one place of a surface's table stands in for methods the
// DirectDraw lacks ("not implemented"): intercepted as one method, it would take the
// others' calls with the wrong arguments.
bool standsInForOthers(void* surface, int slot) {
  const void* routine = method(surface, slot);
  for (int other = 0; other < platform::kSurfaceMethods; ++other) {
    if (other != slot && method(surface, other) == routine) return true;
  }
  return false;
}

constexpr std::size_t kMostWanted = 6 * 11 + 3 + 2;

}  // namespace

void learnDirectDraw(void* object, bool isDirectDraw) {
  if (object == nullptr || !learned.startLearning(tableOf(object))) return;
  logEvent("learning from %s with method table %p",
           isDirectDraw ? "a DirectDraw object" : "an object COM made", tableOf(object));
  Wanted wanted[kMostWanted];
  std::size_t count = 0;
  const auto learn = [&](void* version) {
    wanted[count++] = {Method::createSurface, method(version, kCreateSurfaceSlot)};
  };
  if (isDirectDraw) learn(object);
  eachVersion(object, kDirectDrawVersions, std::size(kDirectDrawVersions), learn);
  // DirectDraw 7's Direct3D, whose devices Load one texture into another.
  const platform::Interface direct3D[] = {platform::Interface::direct3D7};
  eachVersion(object, direct3D, 1, [&](void* version) {
    wanted[count++] = {Method::createDevice, method(version, platform::kCreateDeviceSlot)};
  });
  learned.doneLearning(tableOf(object), interceptAll(std::span(wanted, count)));
}

void learnDevice(void* device) {
  if (device == nullptr || !learned.startLearning(tableOf(device))) return;
  logEvent("learning from a Direct3D device with method table %p", tableOf(device));
  const Wanted load{Method::deviceLoad, method(device, platform::kDevice7LoadSlot)};
  learned.doneLearning(tableOf(device), interceptAll(std::span(&load, 1)));
}

void learnSurface(void* surface, SurfaceMethods methods) {
  if (surface == nullptr || !learned.startLearning(tableOf(surface))) return;
  logEvent("learning from a surface with method table %p", tableOf(surface));
  Wanted wanted[kMostWanted];
  std::size_t count = 0;
  const auto learn = [&](void* version) {
    for (const SurfaceMethod& m : kSurfaceMethodsIntercepted) {
      const bool patchedInPlace = m.method == Method::lock || m.method == Method::unlock;
      if (patchedInPlace && methods == SurfaceMethods::besidesLocks) continue;
      if (standsInForOthers(version, m.slot)) continue;
      if (count < kMostWanted) wanted[count++] = {m.method, method(version, m.slot)};
    }
  };
  learn(surface);
  eachVersion(surface, kSurfaceVersions, std::size(kSurfaceVersions), learn);
  // SetSurfaceDesc, which only surface 3 and later have.
  const platform::Interface described[] = {platform::Interface::surface3,
                                           platform::Interface::surface4,
                                           platform::Interface::surface7};
  eachVersion(surface, described, std::size(described), [&](void* version) {
    wanted[count++] = {Method::setSurfaceDesc, method(version, platform::kSetSurfaceDescSlot)};
  });
  // A texture's Load, where the surface is one.
  const platform::Interface texture[] = {platform::Interface::texture};
  const platform::Interface texture2[] = {platform::Interface::texture2};
  eachVersion(surface, texture, 1, [&](void* version) {
    wanted[count++] = {Method::textureLoad, method(version, platform::kTextureLoadSlot)};
  });
  eachVersion(surface, texture2, 1, [&](void* version) {
    wanted[count++] = {Method::texture2Load, method(version, platform::kTexture2LoadSlot)};
  });
  learned.doneLearning(tableOf(surface), interceptAll(std::span(wanted, count)));
}

void forgetTables(const ImageRange& image) { learned.forget(image); }

}  // namespace directdraw
