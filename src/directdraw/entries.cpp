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
// routine each one stands for is the kit's to know. Handle does the module's work around a
// call of the original.
template <class Function, auto Handle>
struct Routines;

template <class Result, class... Arguments,
          Result (*Handle)(Result(TEXLIFT_METHOD*)(Arguments...), Arguments...) noexcept>
struct Routines<Result(TEXLIFT_METHOD*)(Arguments...), Handle> {
  using Function = Result(TEXLIFT_METHOD*)(Arguments...);
  static inline Function originals[kRoutinesPerMethod] = {};
  static inline std::atomic<int> used{0};

  // The kit stores a trampoline before the jump to its entry is written, on another thread.
  template <int N>
  static Result TEXLIFT_METHOD entry(Arguments... arguments) noexcept {
    const Function original = __atomic_load_n(&originals[N], __ATOMIC_ACQUIRE);
    const platform::Outermost outermost;
    if (!outermost) return original(arguments...);
    return Handle(original, arguments...);
  }

  template <int... N>
  static constexpr std::array<Function, sizeof...(N)> entries(std::integer_sequence<int, N...>) {
    return {&entry<N>...};
  }

  // Gives the routine the method's next entry, or false when all of them are taken.
  static bool claim(void* routine, platform::InterceptionRequest& request) {
    static constexpr auto kEntries =
        entries(std::make_integer_sequence<int, kRoutinesPerMethod>{});
    const int n = used.fetch_add(1);
    if (n >= kRoutinesPerMethod) return false;
    request.target = routine;
    request.handler = reinterpret_cast<void*>(kEntries[n]);
    request.trampoline = reinterpret_cast<void**>(&originals[n]);
    return true;
  }
};

// Creation also shows the surface method tables, from the first surface of each kind.
HRESULT createAndLearn(CreateSurfaceMethod original, IDirectDraw* directDraw,
                       DDSURFACEDESC* description, IDirectDrawSurface** surface,
                       IUnknown* outer) noexcept {
  const HRESULT result = handleCreateSurface(original, directDraw, description, surface, outer);
  if (SUCCEEDED(result) && surface != nullptr) learnSurface(*surface);
  return result;
}

// Every method the module intercepts: its name, its handler, and where a surface's table
// holds it (creation is DirectDraw's own, at kCreateSurfaceSlot).
struct MethodRow {
  Method method;
  const char* name;
  int slot;
  bool (*claim)(void* routine, platform::InterceptionRequest& request);
};

constexpr MethodRow kMethods[] = {
    {Method::createSurface, "CreateSurface", platform::kCreateSurfaceSlot,
     &Routines<CreateSurfaceMethod, createAndLearn>::claim},
    {Method::lock, "Lock", platform::kLockSlot, &Routines<LockMethod, handleLock>::claim},
    {Method::unlock, "Unlock", platform::kUnlockSlot, &Routines<UnlockMethod, handleUnlock>::claim},
    {Method::release, "Release", platform::kReleaseSlot,
     &Routines<ReleaseMethod, handleRelease>::claim},
    {Method::blt, "Blt", platform::kBltSlot, &Routines<BltMethod, handleBlt>::claim},
    {Method::bltFast, "BltFast", platform::kBltFastSlot,
     &Routines<BltFastMethod, handleBltFast>::claim},
    {Method::getSurfaceDesc, "GetSurfaceDesc", platform::kGetSurfaceDescSlot,
     &Routines<GetSurfaceDescMethod, handleGetSurfaceDesc>::claim},
    {Method::getDC, "GetDC", platform::kGetDCSlot, &Routines<GetDCMethod, handleGetDC>::claim},
    {Method::releaseDC, "ReleaseDC", platform::kReleaseDCSlot,
     &Routines<ReleaseDCMethod, handleReleaseDC>::claim},
    {Method::setColorKey, "SetColorKey", platform::kSetColorKeySlot,
     &Routines<SetColorKeyMethod, handleSetColorKey>::claim},
    {Method::restore, "Restore", platform::kRestoreSlot,
     &Routines<RestoreMethod, handleRestore>::claim},
    {Method::setSurfaceDesc, "SetSurfaceDesc", platform::kSetSurfaceDescSlot,
     &Routines<SetSurfaceDescMethod, handleSetSurfaceDesc>::claim},
    {Method::queryInterface, "QueryInterface", platform::kQueryInterfaceSlot,
     &Routines<QueryInterfaceMethod, handleQueryInterface>::claim},
    {Method::textureLoad, "IDirect3DTexture::Load", platform::kTextureLoadSlot,
     &Routines<TextureLoadMethod, handleTextureLoad>::claim},
    {Method::texture2Load, "IDirect3DTexture2::Load", platform::kTexture2LoadSlot,
     &Routines<TextureLoadMethod, handleTextureLoad>::claim},
};

const MethodRow& rowOf(Method method) {
  for (const MethodRow& row : kMethods) {
    if (row.method == method) return row;
  }
  return kMethods[0];
}

const char* nameOf(Method method) { return rowOf(method).name; }

bool claim(Method method, void* routine, platform::InterceptionRequest& request) {
  return rowOf(method).claim(routine, request);
}

// Already intercepted, for this method or another (a DirectDraw may fill the places of
// methods it lacks with one routine), or refused for good.
bool settledAlready(const void* routine) {
  const platform::Interception known = platform::interceptionOf(routine);
  return known.known &&
         (known.status == platform::InterceptionStatus::ok || !platform::retryable(known.status));
}

}  // namespace

const SurfaceMethod kSurfaceMethodsIntercepted[11] = {
    {Method::queryInterface, platform::kQueryInterfaceSlot},
    {Method::lock, platform::kLockSlot},
    {Method::unlock, platform::kUnlockSlot},
    {Method::release, platform::kReleaseSlot},
    {Method::blt, platform::kBltSlot},
    {Method::bltFast, platform::kBltFastSlot},
    {Method::getSurfaceDesc, platform::kGetSurfaceDescSlot},
    {Method::getDC, platform::kGetDCSlot},
    {Method::releaseDC, platform::kReleaseDCSlot},
    {Method::setColorKey, platform::kSetColorKeySlot},
    {Method::restore, platform::kRestoreSlot},
};

bool interceptAll(std::span<const Wanted> wanted) {
  constexpr std::size_t kMostAtOnce = 96;
  platform::InterceptionRequest requests[kMostAtOnce];
  Method methods[kMostAtOnce];
  std::size_t count = 0;
  for (const Wanted& w : wanted) {
    if (w.routine == nullptr || count == kMostAtOnce || settledAlready(w.routine)) continue;
    bool twice = false;
    for (std::size_t i = 0; i < count; ++i) twice = twice || requests[i].target == w.routine;
    if (!twice && claim(w.method, w.routine, requests[count])) methods[count++] = w.method;
  }
  if (count == 0) return true;
  platform::installInterceptions(std::span(requests, count));
  bool settled = true;
  for (std::size_t i = 0; i < count; ++i) {
    settled = settled && !platform::retryable(requests[i].status);
    logEvent("%s routine %p: %s", nameOf(methods[i]), requests[i].target,
             requests[i].status == platform::InterceptionStatus::ok
                 ? "intercepted"
                 : platform::describe(requests[i].status));
  }
  return settled;
}

}  // namespace directdraw
