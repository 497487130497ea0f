#include "directdraw/entries.h"

#include <array>
#include <atomic>
#include <span>
#include <utility>

#include "directdraw/image.h"
#include "directdraw/method_tables.h"
#include "intercept/intercept.h"
#include "log/texlift_log.h"
#include "platform/outermost.h"
#include "platform/threads.h"
#include "replace/handlers.h"
#include "replace/pack_reload.h"

namespace directdraw {
namespace {

// Each method's entries, one a routine: their trampolines, and where the jump to each one is
// written, null while it is free. Handle does the module's work around a call of the original.
template <class Function, auto Handle>
struct Routines;

template <class Result, class... Arguments,
          Result (*Handle)(Result(TEXLIFT_METHOD*)(Arguments...), Arguments...) noexcept>
struct Routines<Result(TEXLIFT_METHOD*)(Arguments...), Handle> {
  using Function = Result(TEXLIFT_METHOD*)(Arguments...);
  static inline Function originals[kRoutinesPerMethod] = {};
  static inline std::atomic<void*> routines[kRoutinesPerMethod] = {};

  // The kit stores a trampoline before the jump to its entry is written, on another thread.
  template <int N>
  static Result TEXLIFT_METHOD entry(Arguments... arguments) noexcept {
    const Function original = __atomic_load_n(&originals[N], __ATOMIC_ACQUIRE);
    const platform::Outermost outermost;
    if (!outermost) return original(arguments...);
    lookAtThePack();
    return Handle(original, arguments...);
  }

  template <int... N>
  static constexpr std::array<Function, sizeof...(N)> entries(std::integer_sequence<int, N...>) {
    return {&entry<N>...};
  }
  static const std::array<Function, kRoutinesPerMethod>& entryList() {
    static constexpr auto kEntries =
        entries(std::make_integer_sequence<int, kRoutinesPerMethod>{});
    return kEntries;
  }

  // Gives the routine a free entry of the method, or false when all of them are taken.
  static bool claim(void* routine, intercept::Request& request) {
    void* const rewritten = const_cast<void*>(rewrittenAt(routine));
    for (int n = 0; n < kRoutinesPerMethod; ++n) {
      void* free = nullptr;
      if (!routines[n].compare_exchange_strong(free, rewritten)) continue;
      request.target = routine;
      request.handler = reinterpret_cast<void*>(entryList()[n]);
      request.trampoline = reinterpret_cast<void**>(&originals[n]);
      return true;
    }
    return false;
  }

  // The entry of a routine the kit refused, whose slot it has emptied, serves another.
  static void giveBack(const void* handler) {
    for (int n = 0; n < kRoutinesPerMethod; ++n) {
      if (reinterpret_cast<const void*>(entryList()[n]) == handler) routines[n].store(nullptr);
    }
  }

  // The entries whose jumps lay in an image that is gone serve the routines met later.
  static void forget(const ImageRange& image) {
    for (int n = 0; n < kRoutinesPerMethod; ++n) {
      if (!image.holds(routines[n].load())) continue;
      __atomic_store_n(&originals[n], nullptr, __ATOMIC_RELEASE);
      routines[n].store(nullptr);
    }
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

// Making a Direct3D device shows the devices' method table.
using CreateDeviceMethod = HRESULT(TEXLIFT_METHOD*)(void* direct3D, const void* kind,
                                                    IDirectDrawSurface* target, void** device);
HRESULT createDeviceAndLearn(CreateDeviceMethod original, void* direct3D, const void* kind,
                             IDirectDrawSurface* target, void** device) noexcept {
  const HRESULT result = original(direct3D, kind, target, device);
  if (SUCCEEDED(result) && device != nullptr) learnDevice(*device);
  return result;
}

// Every method the module intercepts: its name, its handler, and its place in its
// interface's method table.
struct MethodRow {
  Method method;
  const char* name;
  int slot;
  bool (*claim)(void* routine, intercept::Request& request);
  void (*giveBack)(const void* handler);
  void (*forget)(const ImageRange& image);
};

// A row of the table: the method, its name, its place, and the entries of its handler.
template <class Function, auto Handle>
constexpr MethodRow row(Method method, const char* name, int slot) {
  using Entries = Routines<Function, Handle>;
  return {method, name, slot, &Entries::claim, &Entries::giveBack, &Entries::forget};
}

constexpr MethodRow kMethods[] = {
    row<CreateSurfaceMethod, createAndLearn>(Method::createSurface, "CreateSurface",
                                             platform::kCreateSurfaceSlot),
    row<LockMethod, handleLock>(Method::lock, "Lock", platform::kLockSlot),
    row<UnlockMethod, handleUnlock>(Method::unlock, "Unlock", platform::kUnlockSlot),
    row<ReleaseMethod, handleRelease>(Method::release, "Release", platform::kReleaseSlot),
    row<BltMethod, handleBlt>(Method::blt, "Blt", platform::kBltSlot),
    row<BltFastMethod, handleBltFast>(Method::bltFast, "BltFast", platform::kBltFastSlot),
    row<GetSurfaceDescMethod, handleGetSurfaceDesc>(Method::getSurfaceDesc, "GetSurfaceDesc",
                                                    platform::kGetSurfaceDescSlot),
    row<GetDCMethod, handleGetDC>(Method::getDC, "GetDC", platform::kGetDCSlot),
    row<ReleaseDCMethod, handleReleaseDC>(Method::releaseDC, "ReleaseDC",
                                          platform::kReleaseDCSlot),
    row<SetColorKeyMethod, handleSetColorKey>(Method::setColorKey, "SetColorKey",
                                              platform::kSetColorKeySlot),
    row<RestoreMethod, handleRestore>(Method::restore, "Restore", platform::kRestoreSlot),
    row<SetSurfaceDescMethod, handleSetSurfaceDesc>(Method::setSurfaceDesc, "SetSurfaceDesc",
                                                    platform::kSetSurfaceDescSlot),
    row<QueryInterfaceMethod, handleQueryInterface>(Method::queryInterface, "QueryInterface",
                                                    platform::kQueryInterfaceSlot),
    row<TextureLoadMethod, handleTextureLoad>(Method::textureLoad, "IDirect3DTexture::Load",
                                              platform::kTextureLoadSlot),
    row<TextureLoadMethod, handleTextureLoad>(Method::texture2Load, "IDirect3DTexture2::Load",
                                              platform::kTexture2LoadSlot),
    row<CreateDeviceMethod, createDeviceAndLearn>(Method::createDevice,
                                                  "IDirect3D7::CreateDevice",
                                                  platform::kCreateDeviceSlot),
    row<DeviceLoadMethod, handleDeviceLoad>(Method::deviceLoad, "IDirect3DDevice7::Load",
                                            platform::kDevice7LoadSlot),
};

const MethodRow& rowOf(Method method) {
  for (const MethodRow& row : kMethods) {
    if (row.method == method) return row;
  }
  return kMethods[0];
}

const char* nameOf(Method method) { return rowOf(method).name; }

bool claim(Method method, void* routine, intercept::Request& request) {
  return rowOf(method).claim(routine, request);
}

// Already intercepted, for this method or another (a DirectDraw may fill the places of
// methods it lacks with one routine), or refused for good.
bool settledAlready(const void* routine) {
  const intercept::Interception known = intercept::find(routine);
  return known.known &&
         (known.status == intercept::Status::ok || !intercept::retryable(known.status));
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
  intercept::Request requests[kMostAtOnce];
  Method methods[kMostAtOnce];
  std::size_t count = 0;
  for (const Wanted& w : wanted) {
    if (w.routine == nullptr || count == kMostAtOnce || settledAlready(w.routine)) continue;
    bool twice = false;
    for (std::size_t i = 0; i < count; ++i) twice = twice || requests[i].target == w.routine;
    if (!twice && claim(w.method, w.routine, requests[count])) methods[count++] = w.method;
  }
  if (count == 0) return true;
  intercept::installMany(std::span(requests, count));
  bool settled = true;
  for (std::size_t i = 0; i < count; ++i) {
    if (requests[i].status != intercept::Status::ok) {
      rowOf(methods[i]).giveBack(requests[i].handler);
    }
    settled = settled && !intercept::retryable(requests[i].status);
    logEvent("%s routine %p: %s", nameOf(methods[i]), requests[i].target,
             requests[i].status == intercept::Status::ok
                 ? "intercepted"
                 : intercept::describe(requests[i].status));
  }
  return settled;
}

void forgetRoutines(const ImageRange& image) {
  for (const MethodRow& row : kMethods) row.forget(image);
}

}  // namespace directdraw
