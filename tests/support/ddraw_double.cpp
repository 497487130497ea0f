/*
 * Plays DirectDraw surfaces for tests: each DoubleSurface owns real pixels and hands out interface
 * pointers whose method table leads back to it. GetDC, GetSurfaceDesc and ReleaseDC arrive through
 * that table, and its other slots abort the program. CreateSurface, Lock and Unlock arrive through
 * the trampoline pointers instead, which recordDirectDraw aims at functions here that log into one
 * shared record and answer as the test scripted. A list of living doubles turns a surface pointer
 * back into its double.
 */
#include "ddraw_double.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/com_slots.h"
#include "replace/handlers.h"

#if !defined(_WIN32)
#include "platform/host_gdi.h"
#endif

namespace testing_support {
namespace {

#if defined(_WIN32)
// The fields a double claims to fill in unless a test says otherwise, for its description and its
// lock alike.
constexpr DWORD kDescribed = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH |
                             DDSD_PIXELFORMAT | DDSD_LPSURFACE;
#else
// The two bare numbers take the places that DDSD_CAPS and DDSD_LPSURFACE have in the Windows
// branch.
constexpr DWORD kDescribed = 0x1 | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT |
                             0x800;
#endif
// Works only on pointers from surface() or alias(), since it reads the owner without a check;
// doubleOf is the lookup for pointers that may be foreign.
DoubleSurface* ownerOf(IDirectDrawSurface* surface) {
  return reinterpret_cast<SurfaceObject*>(surface)->owner;
}

[[noreturn]] void TEXLIFT_METHOD unexpectedMethod() {
  std::fputs("ddraw double: a surface method the handlers must not call was called\n", stderr);
  std::abort();
}

HRESULT TEXLIFT_METHOD getDCMethod(IDirectDrawSurface* self, HDC* dc) {
  return ownerOf(self)->getDC(dc);
}

HRESULT TEXLIFT_METHOD releaseDCMethod(IDirectDrawSurface* self, HDC dc) {
  return ownerOf(self)->releaseDC(dc);
}

HRESULT TEXLIFT_METHOD getSurfaceDescMethod(IDirectDrawSurface* self, DDSURFACEDESC* description) {
  return ownerOf(self)->getSurfaceDesc(description);
}

// Fills all slots with the aborting method first and then overrides three, so a call to anything
// else stops the test at once instead of passing unnoticed.
struct MethodTable {
  const void* slots[platform::kSurfaceMethods];
  MethodTable() {
    for (const void*& slot : slots) slot = reinterpret_cast<const void*>(&unexpectedMethod);
    slots[platform::kGetDCSlot] = reinterpret_cast<const void*>(&getDCMethod);
    slots[platform::kGetSurfaceDescSlot] = reinterpret_cast<const void*>(&getSurfaceDescMethod);
    slots[platform::kReleaseDCSlot] = reinterpret_cast<const void*>(&releaseDCMethod);
  }
};

const MethodTable& methodTable() {
  static const MethodTable table;
  return table;
}

DirectDrawRecord record;

HRESULT TEXLIFT_METHOD recordingCreateSurface(IDirectDraw* directDraw,
                                              DDSURFACEDESC* description,
                                              IDirectDrawSurface** surface, IUnknown* outer) {
  // Width and height are copied at the time of the call, because the caller may change or drop its
  // description later; a null description is recorded as 0 by 0.
  if (record.keepCalls) record.creates.push_back({directDraw, description, description ? description->dwWidth : 0,
                            description ? description->dwHeight : 0, surface, outer});
  // Checked before the general result, so a test can let a 256 wide surface succeed while a 1024
  // wide one fails.
  if (record.createResultAt1024 != DD_OK && description != nullptr &&
      description->dwWidth == 1024) {
    return record.createResultAt1024;
  }
  return record.createResult;
}

HRESULT TEXLIFT_METHOD recordingLock(IDirectDrawSurface* surface, RECT* rectangle,
                                     DDSURFACEDESC* description, DWORD flags, HANDLE event) {
  if (record.keepCalls) record.locks.push_back({surface, rectangle, description, flags, event});
  DoubleSurface* owner = doubleOf(surface);
  if (owner == nullptr) return DDERR_INVALIDPARAMS;
  const LockScript& script = owner->lock;
  // The description is filled in even when the scripted result is a failure.
  if (description != nullptr) {
    description->dwFlags = script.flags;
    description->dwWidth = script.width;
    description->dwHeight = script.height;
    description->lPitch = script.pitch;
    description->ddpfPixelFormat.dwRGBBitCount = script.bitsPerPixel;
    description->lpSurface = script.pixels;
  }
  return script.result;
}

HRESULT TEXLIFT_METHOD recordingUnlock(IDirectDrawSurface* surface, void* rectangle) {
  // Leaves before the snapshot, which would copy the whole surface and allocate memory.
  if (!record.keepCalls) return record.unlockResult;
  DoubleSurface* owner = doubleOf(surface);
  record.unlocks.push_back({surface, rectangle,
                            owner != nullptr ? owner->snapshot() : std::vector<unsigned char>{}});
  return record.unlockResult;
}

std::vector<DoubleSurface*>& liveSurfaces() {
  static std::vector<DoubleSurface*> surfaces;
  return surfaces;
}

}  // namespace

#if defined(_WIN32)

struct DoubleSurface::DeviceContext {
  HDC memory = nullptr;
  HBITMAP section = nullptr;
  HGDIOBJ previous = nullptr;
  HDC metafile = nullptr;  // a valid device context that refuses blits

  // The bitmap has to be selected out of its device context before it can be deleted. Closing the
  // metafile's context yields the metafile handle, which is then deleted.
  ~DeviceContext() {
    if (memory != nullptr) {
      SelectObject(memory, previous);
      DeleteDC(memory);
    }
    if (section != nullptr) DeleteObject(section);
    if (metafile != nullptr) DeleteEnhMetaFile(CloseEnhMetaFile(metafile));
  }
};

#else

struct DoubleSurface::DeviceContext {
  HostDeviceContext working{};
  HostDeviceContext refusing{};  // no pixels: every blit is refused
};

#endif

// A pitch of 0 asks for tightly packed rows: 256 pixels at 16 bits give 512 bytes, and 256 such
// rows 131072. On Windows a DIB section supplies the pixels where the shape allows it, so GDI
// drawing and direct access meet in the same memory.
DoubleSurface::DoubleSurface(SurfaceShape shape) : shape_(shape) {
  const LONG natural = static_cast<LONG>(shape_.width * shape_.bitsPerPixel / 8);
  if (shape_.pitch == 0) shape_.pitch = natural;
  byteSize_ = static_cast<std::size_t>(shape_.pitch) * shape_.height;
  deviceContext_ = std::make_unique<DeviceContext>();
#if defined(_WIN32)
  if (shape_.pitch == natural && (shape_.bitsPerPixel == 16 || shape_.bitsPerPixel == 32)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(shape_.width);
    info.bmiHeader.biHeight = -static_cast<LONG>(shape_.height);  // top row first, as a lock
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(shape_.bitsPerPixel);
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    deviceContext_->section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (deviceContext_->section != nullptr) {
      deviceContext_->memory = CreateCompatibleDC(nullptr);
      deviceContext_->previous = SelectObject(deviceContext_->memory, deviceContext_->section);
      pixels_ = static_cast<unsigned char*>(bits);
    }
  }
  deviceContext_->metafile = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
#endif
  // Zeroed memory for shapes without a DIB section. On Windows such a double has no memory device
  // context, so getDC fails even when scripted as working.
  if (pixels_ == nullptr) {
    plainMemory_.reset(new unsigned char[byteSize_]());
    pixels_ = plainMemory_.get();
  }
#if !defined(_WIN32)
  deviceContext_->working = {pixels_, static_cast<int>(shape_.width),
                             static_cast<int>(shape_.height), shape_.pitch,
                             static_cast<int>(shape_.bitsPerPixel)};
  deviceContext_->refusing = deviceContext_->working;
  deviceContext_->refusing.pixels = nullptr;
#endif
  // Two objects at different addresses share one table and one owner, so a test can present the
  // same surface under two pointers.
  object_ = {methodTable().slots, this};
  alias_ = {methodTable().slots, this};
  // The lock script starts out agreeing with the shape; recordingLock reads it anew at each call,
  // so later changes take effect.
  lock = {DD_OK, kDescribed, shape_.width, shape_.height, shape_.pitch, shape_.bitsPerPixel,
          pixels_};
  liveSurfaces().push_back(this);
}

DoubleSurface::~DoubleSurface() {
  auto& live = liveSurfaces();
  for (std::size_t i = 0; i < live.size(); ++i) {
    if (live[i] == this) live.erase(live.begin() + static_cast<long>(i));
  }
}

IDirectDrawSurface* DoubleSurface::surface() {
  return reinterpret_cast<IDirectDrawSurface*>(&object_);
}

IDirectDrawSurface* DoubleSurface::alias() { return reinterpret_cast<IDirectDrawSurface*>(&alias_); }

std::vector<unsigned char> DoubleSurface::snapshot() const {
#if defined(_WIN32)
  // GDI may batch its drawing; without the flush the section's bits could lag behind.
  GdiFlush();
#endif
  return std::vector<unsigned char>(pixels_, pixels_ + byteSize_);
}

HRESULT DoubleSurface::getDC(HDC* dc) {
  ++getDCCalls;
  switch (deviceContext) {
    case DeviceContextScript::none:
      return DDERR_GENERIC;
    case DeviceContextScript::refusesBlits:
#if defined(_WIN32)
      *dc = deviceContext_->metafile;
#else
      *dc = &deviceContext_->refusing;
#endif
      return DD_OK;
    case DeviceContextScript::working:
      break;
  }
#if defined(_WIN32)
  if (deviceContext_->memory == nullptr) return DDERR_GENERIC;
  *dc = deviceContext_->memory;
#else
  *dc = &deviceContext_->working;
#endif
  return DD_OK;
}

HRESULT DoubleSurface::getSurfaceDesc(DDSURFACEDESC* description) {
  ++getSurfaceDescCalls;
  // The caller must set dwSize beforehand; only the size of DDSURFACEDESC and 124 are accepted.
  if (!describesItself || description == nullptr ||
      (description->dwSize != sizeof(DDSURFACEDESC) && description->dwSize != 124)) {
    return DDERR_INVALIDPARAMS;
  }
  // describedFlags can withhold a flag, but the fields below are written regardless.
  description->dwFlags = kDescribed & describedFlags;
  description->dwWidth = shape_.width;
  description->dwHeight = shape_.height;
  description->lPitch = shape_.pitch;
  description->ddpfPixelFormat.dwRGBBitCount = shape_.bitsPerPixel;
  return DD_OK;
}

HRESULT DoubleSurface::releaseDC(HDC dc) {
  ++releaseDCCalls;
  releasedDC = dc;
  pixelsAtRelease = snapshot();  // GDI's work is done once its device context is back
  return DD_OK;
}

// Compares addresses without reading through the pointer, so a foreign or null one just yields
// null.
DoubleSurface* doubleOf(IDirectDrawSurface* surface) {
  for (DoubleSurface* live : liveSurfaces()) {
    if (live->surface() == surface || live->alias() == surface) return live;
  }
  return nullptr;
}

DirectDrawRecord& recordDirectDraw() {
  // The assignment must precede the reserves, as it replaces the vectors and their capacity. The
  // record stays the same object, so references handed out earlier see the reset.
  record = DirectDrawRecord{};
  // Room set aside, so that recording needs no memory while a test takes it all away.
  record.creates.reserve(256);
  record.locks.reserve(256);
  createSurfaceTrampoline = recordingCreateSurface;
  lockTrampoline = recordingLock;
  unlockTrampoline = recordingUnlock;
  return record;
}

DirectDrawRecord& directDrawRecord() { return record; }

}  // namespace testing_support
