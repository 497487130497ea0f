#include "module/interception_table.h"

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
  for (const InterceptionPoint& point : kInterceptionTable) {
    // Asked again for each row; the module never loads ddraw.dll itself.
    auto* base = static_cast<std::uint8_t*>(platform::loadedModule("ddraw.dll"));
    if (base == nullptr) continue;
    platform::installInterception(base + point.offset, point.handler, point.slot);
  }
}
