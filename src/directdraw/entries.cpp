#include "directdraw/entries.h"

#include <array>
#include <utility>

#include "directdraw/method_tables.h"
#include "directdraw/outermost.h"
#include "log/texlift_log.h"
#include "platform/interception.h"
#include "platform/threads.h"
#include "replace/handlers.h"

namespace directdraw {
namespace {

template <class Function>
struct Routines {
  void* routines[kRoutinesPerMethod] = {};   // the routines as the method tables gave them
  Function originals[kRoutinesPerMethod] = {};  // their trampolines
  int count = 0;
};

// The kit stores a trampoline before the jump to its entry is written, on another thread.
template <class Function>
Function originalOf(const Routines<Function>& routines, int n) {
  return __atomic_load_n(&routines.originals[n], __ATOMIC_ACQUIRE);
}

Routines<CreateSurfaceMethod> createSurfaces;
Routines<LockMethod> locks;
Routines<UnlockMethod> unlocks;
platform::SpinLock installing;

template <int N>
HRESULT TEXLIFT_METHOD createSurfaceEntry(IDirectDraw* directDraw, DDSURFACEDESC* description,
                                          IDirectDrawSurface** surface,
                                          IUnknown* outer) noexcept {
  const CreateSurfaceMethod original = originalOf(createSurfaces, N);
  const Outermost outermost;
  if (!outermost) return original(directDraw, description, surface, outer);
  const HRESULT result = handleCreateSurface(original, directDraw, description, surface, outer);
  // The first surface of each kind shows the surface method tables.
  if (SUCCEEDED(result) && surface != nullptr) learnSurface(*surface);
  return result;
}

template <int N>
HRESULT TEXLIFT_METHOD lockEntry(IDirectDrawSurface* surface, RECT* rectangle,
                                 DDSURFACEDESC* description, DWORD flags,
                                 HANDLE event) noexcept {
  const LockMethod original = originalOf(locks, N);
  const Outermost outermost;
  if (!outermost) return original(surface, rectangle, description, flags, event);
  return handleLock(original, surface, rectangle, description, flags, event);
}

template <int N>
HRESULT TEXLIFT_METHOD unlockEntry(IDirectDrawSurface* surface, void* rectangle) noexcept {
  const UnlockMethod original = originalOf(unlocks, N);
  const Outermost outermost;
  if (!outermost) return original(surface, rectangle);
  return handleUnlock(original, surface, rectangle);
}

template <int... N>
constexpr std::array<CreateSurfaceMethod, sizeof...(N)> createSurfaceEntries(
    std::integer_sequence<int, N...>) {
  return {&createSurfaceEntry<N>...};
}
template <int... N>
constexpr std::array<LockMethod, sizeof...(N)> lockEntries(std::integer_sequence<int, N...>) {
  return {&lockEntry<N>...};
}
template <int... N>
constexpr std::array<UnlockMethod, sizeof...(N)> unlockEntries(std::integer_sequence<int, N...>) {
  return {&unlockEntry<N>...};
}

using Slots = std::make_integer_sequence<int, kRoutinesPerMethod>;
constexpr auto kCreateSurfaceEntries = createSurfaceEntries(Slots{});
constexpr auto kLockEntries = lockEntries(Slots{});
constexpr auto kUnlockEntries = unlockEntries(Slots{});

template <class Function>
bool intercept(Routines<Function>& routines,
               const std::array<Function, kRoutinesPerMethod>& entries,
               void* routine) {
  if (routine == nullptr) return false;
  const platform::SpinGuard held(installing);
  for (int i = 0; i < routines.count; ++i) {
    if (routines.routines[i] == routine) return true;
  }
  if (routines.count == kRoutinesPerMethod) return false;
  const int n = routines.count;
  // The kit stores the trampoline before the jump can lead to the entry. A routine it
  // refuses is remembered too, so that it is not tried again at every creation.
  platform::installInterception(routine, reinterpret_cast<void*>(entries[n]),
                                reinterpret_cast<void**>(&routines.originals[n]));
  routines.routines[n] = routine;
  ++routines.count;
  logEvent("%s routine %p: %s", std::is_same_v<Function, CreateSurfaceMethod> ? "CreateSurface" : std::is_same_v<Function, LockMethod> ? "Lock" : "Unlock", routine, routines.originals[n] != nullptr ? "intercepted" : "refused by the interception kit");
  return routines.originals[n] != nullptr;
}

}  // namespace

bool interceptCreateSurface(void* routine) {
  return intercept(createSurfaces, kCreateSurfaceEntries, routine);
}
bool interceptLock(void* routine) { return intercept(locks, kLockEntries, routine); }
bool interceptUnlock(void* routine) {
  return intercept(unlocks, kUnlockEntries, routine);
}

int interceptedRoutines(Method method) {
  const platform::SpinGuard held(installing);
  const auto working = [](const auto& routines) {
    int count = 0;
    for (int i = 0; i < routines.count; ++i) count += routines.originals[i] != nullptr;
    return count;
  };
  switch (method) {
    case Method::createSurface: return working(createSurfaces);
    case Method::lock: return working(locks);
    case Method::unlock: return working(unlocks);
  }
  return 0;
}

}  // namespace directdraw
