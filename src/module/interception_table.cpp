#include "module/interception_table.h"

#include "directdraw/build_check.h"
#include "directdraw/creation.h"
#include "directdraw/fixed_offsets.h"
#include "directdraw/method_tables.h"
#include "directdraw/unloaded_image.h"
#include "intercept/intercept.h"
#include "log/texlift_log.h"
#include "platform/loader.h"
#include "directdraw/fixed_entries.h"
#include "replace/handlers.h"

const InterceptionPoint kInterceptionTable[3] = {
    {TEXLIFT_CREATE_SURFACE_OFFSET, reinterpret_cast<void*>(&onCreateSurface),
     reinterpret_cast<void**>(&createSurfaceTrampoline)},
    {TEXLIFT_LOCK_OFFSET, reinterpret_cast<void*>(&onLock),
     reinterpret_cast<void**>(&lockTrampoline)},
    {TEXLIFT_UNLOCK_OFFSET, reinterpret_cast<void*>(&onUnlock),
     reinterpret_cast<void**>(&unlockTrampoline)},
};

namespace {
constexpr const char* kMethodNames[3] = {"CreateSurface", "Lock", "Unlock"};
}  // namespace

void installInterceptionsOn(void* ddraw) {
  if (ddraw == nullptr) {
    logEvent("ddraw.dll: not in the game when the module came, so nothing is intercepted");
    return;
  }
  const directdraw::FixedOffsets offsets{kInterceptionTable[0].offset,
                                         kInterceptionTable[1].offset,
                                         kInterceptionTable[2].offset};
  if (!directdraw::offsetsConfirmed(ddraw, offsets)) {
    // Any other build: its offsets hold other code, so the methods are found through the
    // objects DirectDraw makes.
    logEvent("ddraw.dll at %p: not the build of the fixed offsets; its methods are learned "
             "from the objects the game makes", ddraw);
    directdraw::interceptCreation(ddraw);
    return;
  }
  logEvent("ddraw.dll at %p: the build of the fixed offsets, confirmed by its own method tables",
           ddraw);
  learnSurfaceMethods = [](IDirectDrawSurface* surface) {
    directdraw::learnSurface(surface, directdraw::SurfaceMethods::besidesLocks);
  };
  // The base given, not the name: beside a drop-in two modules are called ddraw.dll.
  auto* const base = static_cast<std::uint8_t*>(ddraw);
  intercept::Request rows[3];
  for (int row = 0; row < 3; ++row) {
    const InterceptionPoint& point = kInterceptionTable[row];
    rows[row] = {base + point.offset, point.handler, point.slot};
  }
  // The three rows in one step, with the game's other threads held once.
  intercept::installMany(std::span(rows));
  for (int i = 0; i < 3; ++i) {
    const InterceptionPoint& point = kInterceptionTable[i];
    logEvent("%s at ddraw.dll+0x%x: %s", kMethodNames[i],
             static_cast<unsigned>(point.offset),
             rows[i].status == intercept::Status::ok
                 ? "intercepted"
                 : intercept::describe(rows[i].status));
  }
}

void installInterceptions() {
  // The module never loads ddraw.dll itself.
  installInterceptionsOn(platform::loadedModule("ddraw.dll"));
}

bool isDropIn(void* ddraw) { return platform::exportedRoutine(ddraw, "texliftDropIn") != nullptr; }

namespace {
enum : int { kNotInstalled, kInstalling, kInstalled };
int installation = kNotInstalled;
void* installedOn = nullptr;  // set before installation is kInstalled
}  // namespace

bool installInterceptionsOnce(void* ddraw) {
  if (ddraw != nullptr && isDropIn(ddraw)) {
    logEvent("ddraw.dll at %p: texlift's drop-in, which hands over the real DirectDraw at the "
             "game's first call", ddraw);
    return false;
  }
  if (ddraw == nullptr) return false;
  int expected = kNotInstalled;
  if (!__atomic_compare_exchange_n(&installation, &expected, kInstalling, false,
                                   __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
    // The caller goes on to make its first object, which must find the interceptions.
    for (int tries = 0; __atomic_load_n(&installation, __ATOMIC_ACQUIRE) != kInstalled;) {
      intercept::giveWay(tries++);
    }
    return false;
  }
  installInterceptionsOn(ddraw);
  __atomic_store_n(&installedOn, ddraw, __ATOMIC_RELAXED);
  __atomic_store_n(&installation, kInstalled, __ATOMIC_RELEASE);
  return true;
}

void* installedImage() {
  return __atomic_load_n(&installation, __ATOMIC_ACQUIRE) == kInstalled
             ? __atomic_load_n(&installedOn, __ATOMIC_RELAXED)
             : nullptr;
}

intercept::Status forgetInstallation(const directdraw::ImageRange& image) {
  const intercept::Status status = directdraw::forgetImage(image);
  // The rows are only ever installed on the image the process was installed on.
  for (const InterceptionPoint& point : kInterceptionTable) {
    __atomic_store_n(point.slot, nullptr, __ATOMIC_RELEASE);
  }
  learnSurfaceMethods = nullptr;
  __atomic_store_n(&installedOn, nullptr, __ATOMIC_RELAXED);
  __atomic_store_n(&installation, kNotInstalled, __ATOMIC_RELEASE);
  return status;
}
