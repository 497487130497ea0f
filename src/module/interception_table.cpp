#include "module/interception_table.h"

#include "directdraw/build_check.h"
#include "directdraw/creation.h"
#include "directdraw/method_tables.h"
#include "platform/interception.h"
#include "platform/loader.h"
#include "replace/handlers.h"

const InterceptionPoint kInterceptionTable[3] = {
    {0x1AE98, reinterpret_cast<void*>(&onCreateSurface),
     reinterpret_cast<void**>(&createSurfaceTrampoline)},
    {0x1628B, reinterpret_cast<void*>(&onLock), reinterpret_cast<void**>(&lockTrampoline)},
    {0x15BE8, reinterpret_cast<void*>(&onUnlock), reinterpret_cast<void**>(&unlockTrampoline)},
};

void installInterceptions() {
  // The module never loads ddraw.dll itself.
  void* const ddraw = platform::loadedModule("ddraw.dll");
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
  learnSurfaceMethods = [](IDirectDrawSurface* surface) {
    directdraw::learnSurface(surface, directdraw::SurfaceMethods::besidesLocks);
  };
  platform::InterceptionRequest rows[3];
  std::size_t count = 0;
  for (const InterceptionPoint& point : kInterceptionTable) {
    // Asked again for each row.
    auto* base = static_cast<std::uint8_t*>(platform::loadedModule("ddraw.dll"));
    if (base == nullptr) continue;
    rows[count++] = {base + point.offset, point.handler, point.slot};
  }
  // The three rows in one step, with the game's other threads held once.
  platform::installInterceptions(std::span(rows, count));
}
