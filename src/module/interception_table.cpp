#include "module/interception_table.h"

#include "directdraw/build_check.h"
#include "directdraw/creation.h"
#include "directdraw/method_tables.h"
#include "log/texlift_log.h"
#include "platform/interception.h"
#include "platform/loader.h"
#include "replace/handlers.h"

const InterceptionPoint kInterceptionTable[3] = {
    {0x1AE98, reinterpret_cast<void*>(&onCreateSurface),
     reinterpret_cast<void**>(&createSurfaceTrampoline)},
    {0x1628B, reinterpret_cast<void*>(&onLock), reinterpret_cast<void**>(&lockTrampoline)},
    {0x15BE8, reinterpret_cast<void*>(&onUnlock), reinterpret_cast<void**>(&unlockTrampoline)},
};

namespace {
constexpr const char* kMethodNames[3] = {"CreateSurface", "Lock", "Unlock"};
}  // namespace

void installInterceptions() {
  // The module never loads ddraw.dll itself.
  void* const ddraw = platform::loadedModule("ddraw.dll");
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
  platform::InterceptionRequest rows[3];
  int rowOf[3] = {};
  std::size_t count = 0;
  for (int row = 0; row < 3; ++row) {
    const InterceptionPoint& point = kInterceptionTable[row];
    // Asked again for each row.
    auto* base = static_cast<std::uint8_t*>(platform::loadedModule("ddraw.dll"));
    if (base == nullptr) continue;
    rowOf[count] = row;
    rows[count++] = {base + point.offset, point.handler, point.slot};
  }
  // The three rows in one step, with the game's other threads held once.
  platform::installInterceptions(std::span(rows, count));
  for (std::size_t i = 0; i < count; ++i) {
    const InterceptionPoint& point = kInterceptionTable[rowOf[i]];
    logEvent("%s at ddraw.dll+0x%x: %s", kMethodNames[rowOf[i]],
             static_cast<unsigned>(point.offset),
             rows[i].status == platform::InterceptionStatus::ok
                 ? "intercepted"
                 : platform::describe(rows[i].status));
  }
}
