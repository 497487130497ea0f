// The double's method tables, its CreateSurface and the recording trampolines: what a call
// through an interface pointer reaches, and the surfaces CreateSurface makes and frees.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "ddraw_double.h"
#include "platform/com.h"
#include "platform/com_slots.h"
#include "platform/outermost.h"
#include "platform/threads.h"
#include "directdraw/fixed_entries.h"
#include "replace/handlers.h"

#if !defined(_WIN32)
#include "platform/host/host_controls.h"
#endif

namespace testing_support {

const void* const* methodTableOf(int version);
void discardMade(DoubleSurface* surface);

namespace {

DirectDrawRecord record;

// The surfaces CreateSurface made and that are not destroyed yet; guarded, since game
// threads make and release surfaces at once.
platform::SpinLock madeGuard;
std::vector<std::unique_ptr<DoubleSurface>>& madeSurfaces() {
  static std::vector<std::unique_ptr<DoubleSurface>> surfaces;
  return surfaces;
}
// Destroyed ones whose memory the next creation takes again.
std::vector<std::unique_ptr<DoubleSurface>>& destroyedSurfaces() {
  static std::vector<std::unique_ptr<DoubleSurface>> surfaces;
  return surfaces;
}
int creationDepth = 0;

DoubleSurface& ownerOf(IDirectDrawSurface* surface) {
  DoubleSurface* owner = reinterpret_cast<SurfaceObject*>(surface)->owner;
  if (owner->destroyed()) {
    std::fputs("ddraw double: a method of a destroyed surface was called\n", stderr);
    std::abort();
  }
  return *owner;
}

int versionOf(IDirectDrawSurface* surface) {
  return reinterpret_cast<SurfaceObject*>(surface)->version;
}

[[noreturn]] void TEXLIFT_METHOD unexpectedMethod() {
  std::fputs("ddraw double: a surface method the double does not have was called\n", stderr);
  std::abort();
}

// DirectDraw's own code behind each slot.

#if defined(_WIN32)
int versionOfInterface(REFIID iid) {
  if (IsEqualGUID(iid, IID_IDirectDrawSurface)) return kSurface1;
  if (IsEqualGUID(iid, IID_IDirectDrawSurface2)) return kSurface2;
  if (IsEqualGUID(iid, IID_IDirectDrawSurface3)) return kSurface3;
  if (IsEqualGUID(iid, IID_IDirectDrawSurface4)) return kSurface4;
  if (IsEqualGUID(iid, IID_IDirectDrawSurface7)) return kSurface7;
  return -1;
}

HRESULT TEXLIFT_METHOD queryInterfaceOf(IDirectDrawSurface* self, REFIID iid, void** out) {
  DoubleSurface& surface = ownerOf(self);
  const int version = IsEqualGUID(iid, IID_IUnknown) ? versionOf(self) : versionOfInterface(iid);
  return surface.query(version, out);
}
#else
// The host asks through platform::host::answerInterfaces instead.
HRESULT TEXLIFT_METHOD queryInterfaceOf(IDirectDrawSurface*, const void*, void** out) {
  if (out != nullptr) *out = nullptr;
  return kNoInterface;
}

int versionOfInterface(platform::Interface version) {
  switch (version) {
    case platform::Interface::surface: return kSurface1;
    case platform::Interface::surface2: return kSurface2;
    case platform::Interface::surface3: return kSurface3;
    case platform::Interface::surface4: return kSurface4;
    case platform::Interface::surface7: return kSurface7;
    default: return -1;
  }
}

void* answerInterface(void* object, platform::Interface version) {
  DoubleSurface* surface = doubleOf(static_cast<IDirectDrawSurface*>(object));
  if (surface == nullptr) return nullptr;
  void* answer = nullptr;
  surface->query(versionOfInterface(version), &answer);
  return answer;
}

void releaseInterface(void* object) {
  platform::surfaceRelease(static_cast<IDirectDrawSurface*>(object));
}
#endif

ULONG TEXLIFT_METHOD addRefOf(IDirectDrawSurface* self) {
  return ownerOf(self).addRef(versionOf(self));
}

ULONG TEXLIFT_METHOD releaseOf(IDirectDrawSurface* self) {
  return ownerOf(self).release(versionOf(self));
}

HRESULT TEXLIFT_METHOD lockOf(IDirectDrawSurface* self, RECT* rectangle,
                              DDSURFACEDESC* description, DWORD flags, HANDLE) {
  return ownerOf(self).lockPixels(rectangle, description, flags);
}

HRESULT TEXLIFT_METHOD unlockOf(IDirectDrawSurface* self, void*) {
  return ownerOf(self).unlockPixels();
}

HRESULT TEXLIFT_METHOD getSurfaceDescOf(IDirectDrawSurface* self, DDSURFACEDESC* description) {
  return ownerOf(self).getSurfaceDesc(description);
}

HRESULT TEXLIFT_METHOD getDCOf(IDirectDrawSurface* self, HDC* dc) {
  return ownerOf(self).getDC(dc);
}

HRESULT TEXLIFT_METHOD releaseDCOf(IDirectDrawSurface* self, HDC dc) {
  return ownerOf(self).releaseDC(dc);
}

DoubleSurface* sourceOf(IDirectDrawSurface* source) {
  return source != nullptr ? &ownerOf(source) : nullptr;
}

HRESULT TEXLIFT_METHOD bltOf(IDirectDrawSurface* self, RECT* targetRectangle,
                             IDirectDrawSurface* source, RECT* sourceRectangle, DWORD flags,
                             void* effects) {
  return ownerOf(self).blt(targetRectangle, sourceOf(source), sourceRectangle, flags,
                           static_cast<const BltEffects*>(effects));
}

HRESULT TEXLIFT_METHOD bltFastOf(IDirectDrawSurface* self, DWORD x, DWORD y,
                                 IDirectDrawSurface* source, RECT* sourceRectangle,
                                 DWORD flags) {
  return ownerOf(self).bltFast(x, y, sourceOf(source), sourceRectangle, flags);
}

HRESULT TEXLIFT_METHOD setColorKeyOf(IDirectDrawSurface* self, DWORD flags, DDCOLORKEY* key) {
  return ownerOf(self).setColorKey(flags, key);
}

HRESULT TEXLIFT_METHOD restoreOf(IDirectDrawSurface* self) { return ownerOf(self).restore(); }

HRESULT TEXLIFT_METHOD isLostOf(IDirectDrawSurface* self) {
  return ownerOf(self).lost ? DDERR_SURFACELOST : DD_OK;
}

HRESULT TEXLIFT_METHOD getAttachedSurfaceOf(IDirectDrawSurface* self, DWORD* caps,
                                            IDirectDrawSurface** level) {
  return ownerOf(self).nextLevel(versionOf(self), caps, level);
}

HRESULT TEXLIFT_METHOD setPrivateDataOf(IDirectDrawSurface* self, const void* tag, void* data,
                                        DWORD size, DWORD flags) {
  return ownerOf(self).setPrivateData(tag, data, size, flags);
}

// The slots as the game reaches them once the module has intercepted the methods: the
// game's own call is handled around DirectDraw's code, a call from inside a handler goes
// straight to it. Lock and Unlock lead into the module's own entries of the fixed build.

template <auto Handle, auto Own, class... Arguments>
auto intercepted(Arguments... arguments) {
  if (!record.intercepted) return Own(arguments...);
  const platform::Outermost outermost;
  if (!outermost) return Own(arguments...);
  return Handle(Own, arguments...);
}

ULONG TEXLIFT_METHOD releaseSlot(IDirectDrawSurface* self) {
  return intercepted<handleRelease, releaseOf>(self);
}

HRESULT TEXLIFT_METHOD lockSlot(IDirectDrawSurface* self, RECT* rectangle,
                                DDSURFACEDESC* description, DWORD flags, HANDLE event) {
  if (!record.intercepted) return lockOf(self, rectangle, description, flags, event);
  return onLock(self, rectangle, description, flags, event);
}

HRESULT TEXLIFT_METHOD unlockSlot(IDirectDrawSurface* self, void* rectangle) {
  if (!record.intercepted) return unlockOf(self, rectangle);
  return onUnlock(self, rectangle);
}

HRESULT TEXLIFT_METHOD getSurfaceDescSlot(IDirectDrawSurface* self, DDSURFACEDESC* description) {
  return intercepted<handleGetSurfaceDesc, getSurfaceDescOf>(self, description);
}

HRESULT TEXLIFT_METHOD getDCSlot(IDirectDrawSurface* self, HDC* dc) {
  return intercepted<handleGetDC, getDCOf>(self, dc);
}

HRESULT TEXLIFT_METHOD releaseDCSlot(IDirectDrawSurface* self, HDC dc) {
  return intercepted<handleReleaseDC, releaseDCOf>(self, dc);
}

HRESULT TEXLIFT_METHOD bltSlot(IDirectDrawSurface* self, RECT* targetRectangle,
                               IDirectDrawSurface* source, RECT* sourceRectangle, DWORD flags,
                               void* effects) {
  return intercepted<handleBlt, bltOf>(self, targetRectangle, source, sourceRectangle, flags,
                                       effects);
}

HRESULT TEXLIFT_METHOD bltFastSlot(IDirectDrawSurface* self, DWORD x, DWORD y,
                                   IDirectDrawSurface* source, RECT* sourceRectangle,
                                   DWORD flags) {
  return intercepted<handleBltFast, bltFastOf>(self, x, y, source, sourceRectangle, flags);
}

HRESULT TEXLIFT_METHOD setColorKeySlot(IDirectDrawSurface* self, DWORD flags, DDCOLORKEY* key) {
  return intercepted<handleSetColorKey, setColorKeyOf>(self, flags, key);
}

HRESULT TEXLIFT_METHOD restoreSlot(IDirectDrawSurface* self) {
  return intercepted<handleRestore, restoreOf>(self);
}

// Each version's table is as long as that version's: surface 1 has 36 methods, 2 adds 3,
// 3 one, 4 five (SetPrivateData among them), 7 four more.
constexpr int kMethodsOf[kVersions] = {platform::kSurfaceMethods, 39, 40, 45,
                                       platform::kSurface7Methods};

template <class Function>
const void* slot(Function function) {
  return reinterpret_cast<const void*>(function);
}

struct MethodTable {
  std::vector<const void*> slots;
  explicit MethodTable(int version) : slots(static_cast<std::size_t>(kMethodsOf[version])) {
    for (const void*& s : slots) s = slot(&unexpectedMethod);
    slots[platform::kQueryInterfaceSlot] = slot(&queryInterfaceOf);
    slots[platform::kAddRefSlot] = slot(&addRefOf);
    slots[platform::kReleaseSlot] = slot(&releaseSlot);
    slots[platform::kBltSlot] = slot(&bltSlot);
    slots[platform::kBltFastSlot] = slot(&bltFastSlot);
    slots[platform::kGetAttachedSurfaceSlot] = slot(&getAttachedSurfaceOf);
    slots[platform::kGetDCSlot] = slot(&getDCSlot);
    slots[platform::kGetSurfaceDescSlot] = slot(&getSurfaceDescSlot);
    slots[platform::kIsLostSlot] = slot(&isLostOf);
    slots[platform::kLockSlot] = slot(&lockSlot);
    slots[platform::kReleaseDCSlot] = slot(&releaseDCSlot);
    slots[platform::kRestoreSlot] = slot(&restoreSlot);
    slots[platform::kSetColorKeySlot] = slot(&setColorKeySlot);
    slots[platform::kUnlockSlot] = slot(&unlockSlot);
    if (platform::kSetPrivateDataSlot < kMethodsOf[version]) {
      slots[platform::kSetPrivateDataSlot] = slot(&setPrivateDataOf);
    }
  }
};

// The trampolines: DirectDraw's own routines, as the kit's trampolines reach them.

HRESULT TEXLIFT_METHOD recordingLock(IDirectDrawSurface* surface, RECT* rectangle,
                                     DDSURFACEDESC* description, DWORD flags, HANDLE event) {
  if (record.keepCalls) record.locks.push_back({surface, rectangle, description, flags, event});
  if (doubleOf(surface) == nullptr) return DDERR_INVALIDPARAMS;
  return lockOf(surface, rectangle, description, flags, event);
}

HRESULT TEXLIFT_METHOD recordingUnlock(IDirectDrawSurface* surface, void* rectangle) {
  DoubleSurface* owner = doubleOf(surface);
  if (record.keepCalls) {
    record.unlocks.push_back(
        {surface, rectangle, owner != nullptr ? owner->snapshot() : std::vector<unsigned char>{}});
  }
  if (owner == nullptr) return DDERR_INVALIDPARAMS;
  const HRESULT result = unlockOf(surface, rectangle);
  return SUCCEEDED(result) ? record.unlockResult : result;
}

// The surface a description asks for, as DirectDraw makes it.
SurfaceShape shapeAskedFor(const DDSURFACEDESC& d) {
  SurfaceShape shape;
  shape.caps = (d.dwFlags & DDSD_CAPS) != 0 ? d.ddsCaps.dwCaps : 0;
  if ((d.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) == (DDSD_WIDTH | DDSD_HEIGHT)) {
    shape.width = d.dwWidth;
    shape.height = d.dwHeight;
  } else {
    shape.width = 640;  // the screen's, for the buffers of the screen
    shape.height = 480;
  }
  shape.bitsPerPixel = record.displayBits;
  if (record.displayBits == 16) {
    shape.red = 0xF800;
    shape.green = 0x07E0;
    shape.blue = 0x001F;
  }
  if ((d.dwFlags & DDSD_PIXELFORMAT) != 0) {
    const DDPIXELFORMAT& f = d.ddpfPixelFormat;
    shape.bitsPerPixel = f.dwRGBBitCount;
    shape.red = shape.green = shape.blue = shape.alpha = 0;
    if ((f.dwFlags & DDPF_RGB) != 0) {
      shape.red = f.dwRBitMask;
      shape.green = f.dwGBitMask;
      shape.blue = f.dwBBitMask;
      shape.alpha = (f.dwFlags & DDPF_ALPHAPIXELS) != 0 ? f.dwRGBAlphaBitMask : 0;
    } else if ((f.dwFlags & DDPF_PALETTEINDEXED8) != 0) {
      shape.bitsPerPixel = 8;
    } else if ((f.dwFlags & kPixelsOfFourCC) != 0) {
      shape.fourCC = f.dwFourCC;
      if (shape.bitsPerPixel == 0) shape.bitsPerPixel = 16;
    }
  }
  const DWORD chain = DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
  if ((shape.caps & chain) == chain) {
    DWORD most = 1;
    for (DWORD side = shape.width > shape.height ? shape.width : shape.height; side > 1;
         side /= 2) {
      ++most;
    }
    const DWORD asked = (d.dwFlags & DDSD_MIPMAPCOUNT) != 0 ? d.dwMipMapCount : most;
    shape.levels = asked < most ? asked : most;
  }
  return shape;
}

}  // namespace

const void* const* methodTableOf(int version) {
  static const MethodTable tables[kVersions] = {MethodTable(0), MethodTable(1), MethodTable(2),
                                                MethodTable(3), MethodTable(4)};
  return tables[version].slots.data();
}

void discardMade(DoubleSurface* surface) {
  std::unique_ptr<DoubleSurface> discarded;
  {
    const platform::SpinGuard held(madeGuard);
    auto& made = madeSurfaces();
    for (auto& owned : made) {
      if (owned.get() == surface) {
        discarded = std::move(owned);
        owned = std::move(made.back());
        made.pop_back();
        break;
      }
    }
    for (DoubleSurface*& listed : record.made) {
      if (listed == surface) listed = nullptr;
    }
    if (record.reuseAddresses && discarded != nullptr) {
      destroyedSurfaces().push_back(std::move(discarded));
    }
  }
}

HRESULT TEXLIFT_METHOD doubleCreateSurface(IDirectDraw* directDraw, DDSURFACEDESC* description,
                                           IDirectDrawSurface** surface, IUnknown* outer) {
  if (record.through != nullptr && creationDepth == 0) {
    ++creationDepth;
    const HRESULT passed = record.through(directDraw, description, surface, outer);
    --creationDepth;
    return passed;
  }
  HRESULT result = record.createResult;
  if (description == nullptr || surface == nullptr ||
      (description->dwSize != sizeof(DDSURFACEDESC) && description->dwSize != 124)) {
    result = DDERR_INVALIDPARAMS;
  } else if (record.createAnswer) {
    result = record.createAnswer(*description);
  } else if (record.createResultAt1024 != DD_OK && description->dwWidth == 1024) {
    result = record.createResultAt1024;
  }
  if (record.keepCalls) {
    CreateSurfaceCall call{directDraw, description, {}, 0, 0, surface, outer, result};
    if (description != nullptr) {
      std::memcpy(&call.asked, description, sizeof call.asked);
      call.width = description->dwWidth;
      call.height = description->dwHeight;
    }
    record.creates.push_back(call);
  }
  if (!SUCCEEDED(result)) {
    if (surface != nullptr) *surface = nullptr;
    return result;
  }
  const int madeAs = description->dwSize == 124 ? record.madeAsFromDescription2 : kSurface1;
  std::unique_ptr<DoubleSurface> made;
  {
    const platform::SpinGuard held(madeGuard);
    if (record.reuseAddresses && !destroyedSurfaces().empty()) {
      made = std::move(destroyedSurfaces().back());
      destroyedSurfaces().pop_back();
    }
  }
  if (made != nullptr) {
    DoubleSurface* storage = made.release();
    storage->~DoubleSurface();
    made.reset(new (storage) DoubleSurface(shapeAskedFor(*description), madeAs));
  } else {
    made = std::make_unique<DoubleSurface>(shapeAskedFor(*description), madeAs);
  }
  made->ownedByRecord = true;
  made->keepsPrivateData = record.surfacesKeepPrivateData;
  made->answers = record.surfacesAnswer;
  for (std::size_t i = 0; i < made->levelCount(); ++i) {
    made->level(i).keepsPrivateData = record.surfacesKeepPrivateData;
    made->level(i).answers = record.surfacesAnswer;
  }
  if ((description->dwFlags & DDSD_CKSRCBLT) != 0) {
    made->setColorKey(kKeySourceBlt, &description->ddckCKSrcBlt);
    made->setColorKeyCalls = 0;
  }
  *surface = made->surface();
  DoubleSurface& madeNow = *made;
  {
    const platform::SpinGuard held(madeGuard);
    if (record.keepCalls) record.made.push_back(made.get());
    madeSurfaces().push_back(std::move(made));
  }
  if (record.afterMade) record.afterMade(madeNow);
  return DD_OK;
}

ULONG TEXLIFT_METHOD doubleRelease(IDirectDrawSurface* surface) { return releaseOf(surface); }

DirectDrawRecord& recordDirectDraw() {
  std::vector<std::unique_ptr<DoubleSurface>> left;
  std::vector<std::unique_ptr<DoubleSurface>> destroyed;
  {
    const platform::SpinGuard held(madeGuard);
    left.swap(madeSurfaces());
    destroyed.swap(destroyedSurfaces());
  }
  left.clear();
  destroyed.clear();
  record.creates.clear();
  record.locks.clear();
  record.unlocks.clear();
  record.made.clear();
  record.createResult = DD_OK;
  record.createResultAt1024 = DD_OK;
  record.createAnswer = nullptr;
  record.afterMade = nullptr;
  record.afterDestroyed = nullptr;
  record.reuseAddresses = false;
  record.through = nullptr;
  record.unlockResult = DD_OK;
  record.keepCalls = true;
  record.intercepted = true;
  record.surfacesKeepPrivateData = true;
  record.surfacesAnswer = (1u << kVersions) - 1;
  record.displayBits = 16;
  record.madeAsFromDescription2 = kSurface7;
  record.destroyedLocked.store(0);
  // Room set aside, so that recording needs no memory while a test takes it all away.
  record.creates.reserve(256);
  record.locks.reserve(256);
  record.made.reserve(256);
  madeSurfaces().reserve(256);
  createSurfaceTrampoline = doubleCreateSurface;
  lockTrampoline = recordingLock;
  unlockTrampoline = recordingUnlock;
#if !defined(_WIN32)
  platform::host::answerInterfaces(answerInterface, releaseInterface);
#endif
  return record;
}

DirectDrawRecord& directDrawRecord() { return record; }

std::size_t surfacesAlive() {
  const platform::SpinGuard held(madeGuard);
  return madeSurfaces().size();
}

ULONG addRef(IDirectDrawSurface* surface) {
  return reinterpret_cast<ULONG(TEXLIFT_METHOD*)(IDirectDrawSurface*)>(
      platform::surfaceMethod(surface, platform::kAddRefSlot))(surface);
}

HRESULT restore(IDirectDrawSurface* surface) {
  return reinterpret_cast<HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*)>(
      platform::surfaceMethod(surface, platform::kRestoreSlot))(surface);
}

IDirectDrawSurface* queryVersion(IDirectDrawSurface* surface, int version) {
  constexpr platform::Interface kInterfaces[kVersions] = {
      platform::Interface::surface, platform::Interface::surface2, platform::Interface::surface3,
      platform::Interface::surface4, platform::Interface::surface7};
  return static_cast<IDirectDrawSurface*>(platform::queryInterface(surface, kInterfaces[version]));
}

}  // namespace testing_support
