#include "module/interception_table.h"

#include "directdraw/build_check.h"
#include "directdraw/creation.h"
#include "platform/interception.h"
#include "platform/loader.h"
#include "platform/threads.h"
#include "replace/handlers.h"

const InterceptionPoint kInterceptionTable[3] = {
    {0x1AE98, reinterpret_cast<void*>(&onCreateSurface),
     reinterpret_cast<void**>(&createSurfaceTrampoline)},
    {0x1628B, reinterpret_cast<void*>(&onLock), reinterpret_cast<void**>(&lockTrampoline)},
    {0x15BE8, reinterpret_cast<void*>(&onUnlock), reinterpret_cast<void**>(&unlockTrampoline)},
};

void installInterceptionsOn(void* ddraw) {
  if (ddraw == nullptr) return;
  const directdraw::FixedOffsets offsets{kInterceptionTable[0].offset,
                                         kInterceptionTable[1].offset,
                                         kInterceptionTable[2].offset};
  if (!directdraw::offsetsConfirmed(ddraw, offsets)) {
    // Any other build: its offsets hold other code, so the methods are found through the
    // objects DirectDraw makes.
    directdraw::interceptCreation(ddraw);
    return;
  }
  // The base given, not the name: beside a drop-in two modules are called ddraw.dll.
  auto* const base = static_cast<std::uint8_t*>(ddraw);
  for (const InterceptionPoint& point : kInterceptionTable) {
    platform::installInterception(base + point.offset, point.handler, point.slot);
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
}  // namespace

bool installInterceptionsOnce(void* ddraw) {
  if (ddraw == nullptr || isDropIn(ddraw)) return false;
  int expected = kNotInstalled;
  if (!__atomic_compare_exchange_n(&installation, &expected, kInstalling, false,
                                   __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
    // The caller goes on to make its first object, which must find the interceptions.
    while (__atomic_load_n(&installation, __ATOMIC_ACQUIRE) != kInstalled) {
      platform::yieldThread();
    }
    return false;
  }
  installInterceptionsOn(ddraw);
  __atomic_store_n(&installation, kInstalled, __ATOMIC_RELEASE);
  return true;
}
