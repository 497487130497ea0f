/*
 * Routes intercepted DirectDraw routines to the module's handlers. An entry receives nothing but
 * the game's own arguments, so it cannot be told which routine it stands for; each method
 * therefore has eight compiled copies of its entry, and copy N uses trampoline N. interceptAll
 * filters the wanted routines, claims a copy for each new one and hands the batch to the kit. From
 * then on a call lands in its copy, which passes an outermost call to the handler and another
 * straight to the original. A successful CreateSurface leads back here through learnSurface, which
 * asks for the surface's routines.
 */
#include "directdraw/entries.h"

#include <array>
#include <atomic>
#include <span>
#include <utility>

#include "directdraw/method_tables.h"
#include "log/texlift_log.h"
#include "platform/outermost.h"
#include "platform/interception.h"
#include "platform/threads.h"
#include "replace/handlers.h"

namespace directdraw {
namespace {

// Each method's entries, one a routine: their trampolines, and how many are given out. Which
// routine each one stands for is the kit's to know.
template <class Function>
struct Routines {
  // Indexed by the entry's template argument: originals[3] belongs to copy 3 of the method's entry
  // and to no other.
  Function originals[kRoutinesPerMethod] = {};
  // Grows with each claim and is not lowered again; refused claims raise it too, so it can pass
  // kRoutinesPerMethod.
  std::atomic<int> used{0};
};

// The kit stores a trampoline before the jump to its entry is written, on another thread.
template <class Function>
Function originalOf(const Routines<Function>& routines, int n) {
  return __atomic_load_n(&routines.originals[n], __ATOMIC_ACQUIRE);
}

Routines<CreateSurfaceMethod> createSurfaces;
Routines<LockMethod> locks;
Routines<UnlockMethod> unlocks;
Routines<ReleaseMethod> releases;
Routines<BltMethod> blts;
Routines<BltFastMethod> bltFasts;

// The parameter types are those of the first interface version, though the routine may come from a
// later version's table. Versions 4 and 7 pass a DDSURFACEDESC2 here, so the description's dwSize,
// not its static type, tells its layout.
template <int N>
HRESULT TEXLIFT_METHOD createSurfaceEntry(IDirectDraw* directDraw, DDSURFACEDESC* description,
                                          IDirectDrawSurface** surface,
                                          IUnknown* outer) noexcept {
  const CreateSurfaceMethod original = originalOf(createSurfaces, N);
  // The guard lives until the function returns, so learnSurface below runs under it as well as the
  // handler.
  const platform::Outermost outermost;
  if (!outermost) return original(directDraw, description, surface, outer);
  const HRESULT result = handleCreateSurface(original, directDraw, description, surface, outer);
  // The first surface of each kind shows the surface method tables.
  if (SUCCEEDED(result) && surface != nullptr) learnSurface(*surface);
  return result;
}

// As with CreateSurface, surface versions 4 and 7 hand over a DDSURFACEDESC2 under the older type.
template <int N>
HRESULT TEXLIFT_METHOD lockEntry(IDirectDrawSurface* surface, RECT* rectangle,
                                 DDSURFACEDESC* description, DWORD flags,
                                 HANDLE event) noexcept {
  const LockMethod original = originalOf(locks, N);
  const platform::Outermost outermost;
  if (!outermost) return original(surface, rectangle, description, flags, event);
  return handleLock(original, surface, rectangle, description, flags, event);
}

// Surface versions 1 to 3 pass the locked memory's address to Unlock, versions 4 and 7 a RECT, so
// the argument stays an untyped pointer.
template <int N>
HRESULT TEXLIFT_METHOD unlockEntry(IDirectDrawSurface* surface, void* rectangle) noexcept {
  const UnlockMethod original = originalOf(unlocks, N);
  const platform::Outermost outermost;
  if (!outermost) return original(surface, rectangle);
  return handleUnlock(original, surface, rectangle);
}

// The original goes to the handler as an argument, since the handler serves all eight copies and
// cannot tell which trampoline is meant.
template <int N>
ULONG TEXLIFT_METHOD releaseEntry(IDirectDrawSurface* surface) noexcept {
  const ReleaseMethod original = originalOf(releases, N);
  const platform::Outermost outermost;
  if (!outermost) return original(surface);
  return handleRelease(original, surface);
}

template <int N>
HRESULT TEXLIFT_METHOD bltEntry(IDirectDrawSurface* target, RECT* targetRectangle,
                                IDirectDrawSurface* source, RECT* sourceRectangle, DWORD flags,
                                void* effects) noexcept {
  const BltMethod original = originalOf(blts, N);
  const platform::Outermost outermost;
  if (!outermost) return original(target, targetRectangle, source, sourceRectangle, flags, effects);
  return handleBlt(original, target, targetRectangle, source, sourceRectangle, flags, effects);
}

template <int N>
HRESULT TEXLIFT_METHOD bltFastEntry(IDirectDrawSurface* target, DWORD x, DWORD y,
                                    IDirectDrawSurface* source, RECT* sourceRectangle,
                                    DWORD flags) noexcept {
  const BltFastMethod original = originalOf(bltFasts, N);
  const platform::Outermost outermost;
  if (!outermost) return original(target, x, y, source, sourceRectangle, flags);
  return handleBltFast(original, target, x, y, source, sourceRectangle, flags);
}

// Expands 0 to 7 into the addresses of the eight copies, in that order. Element n has to be copy
// n, because claim pairs entries[n] with originals[n]; in another order a copy would call a
// different routine's original.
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

template <int... N>
constexpr std::array<ReleaseMethod, sizeof...(N)> releaseEntries(std::integer_sequence<int, N...>) {
  return {&releaseEntry<N>...};
}
template <int... N>
constexpr std::array<BltMethod, sizeof...(N)> bltEntries(std::integer_sequence<int, N...>) {
  return {&bltEntry<N>...};
}
template <int... N>
constexpr std::array<BltFastMethod, sizeof...(N)> bltFastEntries(std::integer_sequence<int, N...>) {
  return {&bltFastEntry<N>...};
}

using Slots = std::make_integer_sequence<int, kRoutinesPerMethod>;
// Built from the same constant that sizes Routines::originals, so the two cannot differ in length:
// claim would not compile with an array of another size.
constexpr auto kCreateSurfaceEntries = createSurfaceEntries(Slots{});
constexpr auto kLockEntries = lockEntries(Slots{});
constexpr auto kUnlockEntries = unlockEntries(Slots{});
constexpr auto kReleaseEntries = releaseEntries(Slots{});
constexpr auto kBltEntries = bltEntries(Slots{});
constexpr auto kBltFastEntries = bltFastEntries(Slots{});

// Gives the routine the method's next entry, or false when all of them are taken.
template <class Function>
bool claim(Routines<Function>& routines, const std::array<Function, kRoutinesPerMethod>& entries,
           void* routine, platform::InterceptionRequest& request) {
  // The atomic step gives two threads claiming at once different numbers. Numbers 0 to 7 are
  // usable; the ninth claim gets 8 and is refused before the request is touched.
  const int n = routines.used.fetch_add(1);
  if (n >= kRoutinesPerMethod) return false;
  request.target = routine;
  request.handler = reinterpret_cast<void*>(entries[n]);
  // The kit writes the trampoline straight into the static array, which outlives the request on
  // interceptAll's stack.
  request.trampoline = reinterpret_cast<void**>(&routines.originals[n]);
  return true;
}

const char* nameOf(Method method) {
  switch (method) {
    case Method::createSurface: return "CreateSurface";
    case Method::lock: return "Lock";
    case Method::unlock: return "Unlock";
    case Method::release: return "Release";
    case Method::blt: return "Blt";
    case Method::bltFast: return "BltFast";
  }
  return "?";
}

// Picks the method's own counter and entries. The six signatures differ, so pairing one method's
// routines with another's entries does not compile.
bool claim(Method method, void* routine, platform::InterceptionRequest& request) {
  switch (method) {
    case Method::createSurface: return claim(createSurfaces, kCreateSurfaceEntries, routine, request);
    case Method::lock: return claim(locks, kLockEntries, routine, request);
    case Method::unlock: return claim(unlocks, kUnlockEntries, routine, request);
    case Method::release: return claim(releases, kReleaseEntries, routine, request);
    case Method::blt: return claim(blts, kBltEntries, routine, request);
    case Method::bltFast: return claim(bltFasts, kBltFastEntries, routine, request);
  }
  return false;
}

// Already intercepted, for this method or another (a DirectDraw may fill the places of
// methods it lacks with one routine), or refused for good.
bool settledAlready(const void* routine) {
  // A routine the kit does not know, or one refused for a passing reason, is not settled and may
  // be asked for again.
  const platform::Interception known = platform::interceptionOf(routine);
  return known.known &&
         (known.status == platform::InterceptionStatus::ok || !platform::retryable(known.status));
}

}  // namespace

// Works in two steps: the first gathers the routines that are new, the second installs them in one
// call and reads back each status.
bool interceptAll(std::span<const Wanted> wanted) {
  // Ample for one surface: its own table and five versions, five methods each, make at most 30
  // wanted routines.
  constexpr std::size_t kMostAtOnce = 64;
  platform::InterceptionRequest requests[kMostAtOnce];
  Method methods[kMostAtOnce];
  std::size_t count = 0;
  for (const Wanted& w : wanted) {
    if (w.routine == nullptr || count == kMostAtOnce || settledAlready(w.routine)) continue;
    bool twice = false;
    // The kit cannot yet know routines gathered in this same batch, so they are compared here.
    // Interface versions often share a routine, and a second request for it would use up another
    // entry.
    for (std::size_t i = 0; i < count; ++i) twice = twice || requests[i].target == w.routine;
    // The count moves on only after a successful claim, which keeps methods[i] in step with
    // requests[i] and lets the next routine reuse the place of a refused one.
    if (!twice && claim(w.method, w.routine, requests[count])) methods[count++] = w.method;
  }
  // Nothing left to install counts as settled, also when the entries have run out; otherwise the
  // caller would learn the same table again with each new object.
  if (count == 0) return true;
  platform::installInterceptions(std::span(requests, count));
  bool settled = true;
  for (std::size_t i = 0; i < count; ++i) {
    // One passing refusal makes the whole batch unsettled. On the next try, settledAlready skips
    // the routines that did succeed.
    settled = settled && !platform::retryable(requests[i].status);
    logEvent("%s routine %p: %s", nameOf(methods[i]), requests[i].target,
             requests[i].status == platform::InterceptionStatus::ok
                 ? "intercepted"
                 : platform::describe(requests[i].status));
  }
  return settled;
}

}  // namespace directdraw
