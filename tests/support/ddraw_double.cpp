// The double's surfaces: their memory, references, locks, descriptions, device contexts,
// colour keys, chains and private data.
#include "ddraw_double.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/com_slots.h"
#include "platform/threads.h"

#if !defined(_WIN32)
#include "platform/host_gdi.h"
#endif

namespace testing_support {

// Kept by ddraw_double_calls.cpp, which makes and frees the surfaces CreateSurface makes.
const void* const* methodTableOf(int version);
void discardMade(DoubleSurface* surface);

namespace {

constexpr DWORD kDescribed = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH |
                             DDSD_PIXELFORMAT | DDSD_LPSURFACE;
constexpr DWORD kPixelFormatBytes = 32;
constexpr DWORD kDescription2Size = 124;
constexpr DWORD kMipMapCountFlag = 0x20000;  // DDSD_MIPMAPCOUNT
constexpr DWORD kSourceKeyFlag = 0x10000;    // DDSD_CKSRCBLT

// Every surface alive, for doubleOf.
platform::SpinLock liveGuard;
std::vector<DoubleSurface*>& liveSurfaces() {
  static std::vector<DoubleSurface*> surfaces;
  return surfaces;
}

void defaultChannels(SurfaceShape& shape) {
  if (shape.red != 0 || shape.green != 0 || shape.blue != 0 || shape.alpha != 0) return;
  if (shape.bitsPerPixel == 16) {
    shape.red = 0x7C00;
    shape.green = 0x03E0;
    shape.blue = 0x001F;
  } else if (shape.bitsPerPixel == 24 || shape.bitsPerPixel == 32) {
    shape.red = 0xFF0000;
    shape.green = 0x00FF00;
    shape.blue = 0x0000FF;
  }
}

bool validSize(const DDSURFACEDESC* description) {
  return description != nullptr && (description->dwSize == sizeof(DDSURFACEDESC) ||
                                    description->dwSize == kDescription2Size);
}

// A description filled as DirectDraw fills one: everything but its size cleared first.
void clear(DDSURFACEDESC& description) {
  const DWORD size = description.dwSize;
  std::memset(reinterpret_cast<unsigned char*>(&description) + sizeof size, 0,
              size - sizeof size);
}

using IUnknownCount = ULONG(TEXLIFT_METHOD*)(IUnknown*);
ULONG callCount(IUnknown* object, int slot) {
  return reinterpret_cast<IUnknownCount>(
      const_cast<void*>((*reinterpret_cast<const void* const* const*>(object))[slot]))(object);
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

DoubleSurface::DoubleSurface(SurfaceShape shape, int madeAs) : shape_(shape), madeAs_(madeAs) {
  defaultChannels(shape_);
  const LONG packed = static_cast<LONG>((shape_.width * shape_.bitsPerPixel / 8 + 3) & ~3u);
  if (shape_.pitch == 0) shape_.pitch = packed;
  byteSize_ = static_cast<std::size_t>(shape_.pitch) * shape_.height;
  deviceContext_ = std::make_unique<DeviceContext>();
#if defined(_WIN32)
  // A DIB section's rows are as long as its width: a wider pitch is a wider section, of
  // which the surface is the left part.
  const LONG pixelBytes = static_cast<LONG>(shape_.bitsPerPixel / 8);
  if ((shape_.bitsPerPixel == 16 || shape_.bitsPerPixel == 32) && shape_.pitch % 4 == 0 &&
      shape_.pitch >= packed) {
    struct {
      BITMAPINFOHEADER header;
      DWORD masks[3];
    } info{};
    info.header.biSize = sizeof info.header;
    info.header.biWidth = shape_.pitch / pixelBytes;
    info.header.biHeight = -static_cast<LONG>(shape_.height);  // top row first, as a lock
    info.header.biPlanes = 1;
    info.header.biBitCount = static_cast<WORD>(shape_.bitsPerPixel);
    info.header.biCompression = BI_BITFIELDS;
    info.masks[0] = shape_.red;
    info.masks[1] = shape_.green;
    info.masks[2] = shape_.blue;
    void* bits = nullptr;
    deviceContext_->section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info),
                                               DIB_RGB_COLORS, &bits, nullptr, 0);
    if (deviceContext_->section != nullptr) {
      deviceContext_->memory = CreateCompatibleDC(nullptr);
      deviceContext_->previous = SelectObject(deviceContext_->memory, deviceContext_->section);
      pixels_ = static_cast<unsigned char*>(bits);
    }
  }
#endif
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
  for (int v = 0; v < kVersions; ++v) {
    objects_[v] = {methodTableOf(v), this, v};
    references_[v].store(0);
  }
  references_[madeAs_].store(1);
  privateData_.reserve(4);  // SetPrivateData needs no memory while a test takes it away
  lock = {DD_OK, kDescribed, shape_.width, shape_.height, shape_.pitch, shape_.bitsPerPixel,
          pixels_};
  {
    const platform::SpinGuard held(liveGuard);
    liveSurfaces().push_back(this);
  }
  // The smaller levels of a chain, which the chain holds: none of their pointers does.
  for (DWORD level = 1; level < shape_.levels; ++level) {
    SurfaceShape smaller = shape_;
    smaller.width = shape_.width >> level != 0 ? shape_.width >> level : 1;
    smaller.height = shape_.height >> level != 0 ? shape_.height >> level : 1;
    smaller.pitch = 0;
    smaller.levels = 1;
    auto made = std::make_unique<DoubleSurface>(smaller, madeAs_);
    made->references_[madeAs_].store(0);
    made->top_ = this;
    made->ownedByRecord = false;
    levels_.push_back(std::move(made));
  }
}

DoubleSurface::~DoubleSurface() {
  if (!destroyed_.load()) releasePrivateData();
  levels_.clear();
  const platform::SpinGuard held(liveGuard);
  auto& live = liveSurfaces();
  for (std::size_t i = 0; i < live.size(); ++i) {
    if (live[i] == this) {
      live.erase(live.begin() + static_cast<long>(i));
      break;
    }
  }
}

IDirectDrawSurface* DoubleSurface::pointer(int version) {
  return reinterpret_cast<IDirectDrawSurface*>(&objects_[version]);
}

std::vector<unsigned char> DoubleSurface::snapshot() const {
#if defined(_WIN32)
  // GDI may batch its drawing; without the flush the section's bits could lag behind.
  GdiFlush();
#endif
  return std::vector<unsigned char>(pixels_, pixels_ + byteSize_);
}

HRESULT DoubleSurface::query(int version, void** out) {
  if (out == nullptr) return DDERR_INVALIDPARAMS;
  if (version < 0 || version >= kVersions || (answers & (1u << version)) == 0) {
    *out = nullptr;
    return kNoInterface;
  }
  addRef(version);
  *out = pointer(version);
  return DD_OK;
}

ULONG DoubleSurface::addRef(int version) { return ++references_[version]; }

ULONG DoubleSurface::release(int version) {
  if (beforeRelease) beforeRelease();
  if (references_[version].load() == 0) {
    std::fprintf(stderr, "ddraw double: Release of a pointer that holds no reference\n");
    std::abort();
  }
  const ULONG left = --references_[version];
  if (left != 0 || top_ != nullptr) return left;
  for (const auto& count : references_) {
    if (count.load() != 0) return left;
  }
  destroy();
  return left;
}

void DoubleSurface::destroy() {
  destroyed_.store(true);
  if (locked_.load()) ++directDrawRecord().destroyedLocked;
  releasePrivateData();
  for (const auto& level : levels_) {
    level->destroyed_.store(true);
    level->releasePrivateData();
  }
  if (ownedByRecord) discardMade(this);
  if (directDrawRecord().afterDestroyed) directDrawRecord().afterDestroyed();
}

void DoubleSurface::releasePrivateData() {
  std::vector<PrivateData> held;
  held.swap(privateData_);
  for (const PrivateData& data : held) {
    if (data.object != nullptr) callCount(data.object, platform::kReleaseSlot);
  }
}

HRESULT DoubleSurface::lockPixels(RECT* rectangle, DDSURFACEDESC* description, DWORD flags) {
  if (beforeLock) beforeLock(flags);
  ++lockCalls;
  lastLockFlags = flags;
  if (!validSize(description)) return DDERR_INVALIDPARAMS;
  if (lost) return DDERR_SURFACELOST;
  if (rectangle != nullptr && !inside(*rectangle)) return DDERR_INVALIDPARAMS;
  clear(*description);
  describe(*description);
  description->dwFlags = lock.flags;
  description->dwWidth = lock.width;
  description->dwHeight = lock.height;
  description->lPitch = lock.pitch;
  description->ddpfPixelFormat.dwRGBBitCount = lock.bitsPerPixel;
  auto* start = static_cast<unsigned char*>(lock.pixels);
  if (start != nullptr && rectangle != nullptr) {
    start += rectangle->top * lock.pitch + rectangle->left * bytesPerPixel();
  }
  description->lpSurface = start;
  if (!SUCCEEDED(lock.result)) return lock.result;
  if (locked_.exchange(true)) {
    description->lpSurface = nullptr;
    return DDERR_SURFACEBUSY;
  }
  return DD_OK;
}

HRESULT DoubleSurface::unlockPixels() {
  if (beforeUnlock) beforeUnlock();
  ++unlockCalls;
  if (!locked_.exchange(false)) return kNotLocked;
  return unlockResult;
}

bool DoubleSurface::inside(const RECT& r) const {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         r.right <= static_cast<LONG>(shape_.width) && r.bottom <= static_cast<LONG>(shape_.height);
}

void DoubleSurface::describe(DDSURFACEDESC& d) const {
  d.dwFlags = kDescribed;
  d.dwWidth = shape_.width;
  d.dwHeight = shape_.height;
  d.lPitch = shape_.pitch;
  d.lpSurface = pixels_;
  DDPIXELFORMAT& f = d.ddpfPixelFormat;
  f.dwSize = kPixelFormatBytes;
  f.dwRGBBitCount = shape_.bitsPerPixel;
  if (shape_.fourCC != 0) {
    f.dwFlags = kPixelsOfFourCC;
    f.dwFourCC = shape_.fourCC;
  } else if (shape_.bitsPerPixel == 8) {
    f.dwFlags = DDPF_PALETTEINDEXED8;
  } else {
    f.dwFlags = DDPF_RGB | (shape_.alpha != 0 ? DDPF_ALPHAPIXELS : 0);
    f.dwRBitMask = shape_.red;
    f.dwGBitMask = shape_.green;
    f.dwBBitMask = shape_.blue;
    f.dwRGBAlphaBitMask = shape_.alpha;
  }
  d.ddsCaps.dwCaps = shape_.caps;
  const std::size_t chain = top_ != nullptr ? top_->levels_.size() + 1 : levels_.size() + 1;
  if (chain > 1) {
    d.dwFlags |= kMipMapCountFlag;
    std::size_t below = levels_.size() + 1;
    if (top_ != nullptr) {
      for (std::size_t i = 0; i < top_->levels_.size(); ++i) {
        if (top_->levels_[i].get() == this) below = top_->levels_.size() - i;
      }
    }
    d.dwMipMapCount = static_cast<DWORD>(below);
  }
  if (hasSourceKey_) {
    d.dwFlags |= kSourceKeyFlag;
    d.ddckCKSrcBlt = sourceKey_;
  }
}

HRESULT DoubleSurface::getSurfaceDesc(DDSURFACEDESC* description) {
  ++getSurfaceDescCalls;
  if (!describesItself || !validSize(description)) return DDERR_INVALIDPARAMS;
  clear(*description);
  describe(*description);
  description->lpSurface = nullptr;
  description->dwFlags &= ~DWORD{DDSD_LPSURFACE} & describedFlags;
  return DD_OK;
}

HRESULT DoubleSurface::getDC(HDC* dc) {
  ++getDCCalls;
  if (dc == nullptr) return DDERR_INVALIDPARAMS;
  if (lost) return DDERR_SURFACELOST;
  if (dcOpen_) return kDCAlreadyMade;
  switch (deviceContext) {
    case DeviceContextScript::none:
      return DDERR_GENERIC;
    case DeviceContextScript::refusesBlits:
#if defined(_WIN32)
      if (deviceContext_->metafile == nullptr) {
        deviceContext_->metafile = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
      }
      *dc = deviceContext_->metafile;
#else
      *dc = &deviceContext_->refusing;
#endif
      dcOpen_ = true;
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
  dcOpen_ = true;
  return DD_OK;
}

HRESULT DoubleSurface::releaseDC(HDC dc) {
  ++releaseDCCalls;
  releasedDC = dc;
  pixelsAtRelease = snapshot();  // GDI's work is done once its device context is back
  if (!dcOpen_) return DDERR_GENERIC;
  dcOpen_ = false;
  return DD_OK;
}

HRESULT DoubleSurface::setColorKey(DWORD flags, const DDCOLORKEY* key) {
  ++setColorKeyCalls;
  if ((flags & kKeySourceBlt) != 0) {
    hasSourceKey_ = key != nullptr;
    if (key != nullptr) sourceKey_ = *key;
  }
  if ((flags & kKeyDestinationBlt) != 0) {
    hasDestinationKey_ = key != nullptr;
    if (key != nullptr) destinationKey_ = *key;
  }
  return (flags & (kKeySourceBlt | kKeyDestinationBlt)) != 0 ? DD_OK : DDERR_INVALIDPARAMS;
}

// DirectDraw's memory of a lost surface is gone once it is restored.
HRESULT DoubleSurface::restore() {
  ++restoreCalls;
  if (!lost) return DD_OK;
  lost = false;
  std::memset(pixels_, 0xDD, byteSize_);
  return DD_OK;
}

HRESULT DoubleSurface::nextLevel(int version, const DWORD* caps, IDirectDrawSurface** level) {
  if (caps == nullptr || level == nullptr) return DDERR_INVALIDPARAMS;
  *level = nullptr;
  if ((caps[0] & DDSCAPS_MIPMAP) == 0) return kNotFound;
  DoubleSurface* next = nullptr;
  if (top_ == nullptr) {
    if (!levels_.empty()) next = levels_[0].get();
  } else {
    for (std::size_t i = 0; i + 1 < top_->levels_.size(); ++i) {
      if (top_->levels_[i].get() == this) next = top_->levels_[i + 1].get();
    }
  }
  if (next == nullptr) return kNotFound;
  next->addRef(version);
  *level = next->pointer(version);
  return DD_OK;
}

HRESULT DoubleSurface::setPrivateData(const void* tag, void* data, DWORD size, DWORD flags) {
  if (!keepsPrivateData) return kUnsupported;
  if (tag == nullptr) return DDERR_INVALIDPARAMS;
  if ((flags & DDSPD_IUNKNOWNPOINTER) == 0) return kUnsupported;  // none of the module's
  if (size != sizeof(void*) || data == nullptr) return DDERR_INVALIDPARAMS;
  auto* object = static_cast<IUnknown*>(data);
  callCount(object, platform::kAddRefSlot);
  for (PrivateData& held : privateData_) {
    if (std::memcmp(held.tag, tag, sizeof held.tag) == 0) {
      IUnknown* replaced = held.object;
      held.object = object;
      callCount(replaced, platform::kReleaseSlot);
      return DD_OK;
    }
  }
  PrivateData added{};
  std::memcpy(added.tag, tag, sizeof added.tag);
  added.object = object;
  privateData_.push_back(added);
  return DD_OK;
}

DoubleSurface* doubleOf(IDirectDrawSurface* surface) {
  const platform::SpinGuard held(liveGuard);
  for (DoubleSurface* live : liveSurfaces()) {
    for (int v = 0; v < kVersions; ++v) {
      if (live->pointer(v) == surface) return live;
    }
  }
  return nullptr;
}

}  // namespace testing_support
