#pragma once
// The DirectDraw and GDI vocabulary of the handlers. Windows builds use the system's own
// declarations; the host build declares only what the handlers touch, with the same names.

#if defined(_WIN32)

#include <windows.h>
#include <ddraw.h>

// The calling convention of DirectDraw's interface methods.
#define TEXLIFT_METHOD STDMETHODCALLTYPE

#else

#include <cstdint>

using HRESULT = std::int32_t;
using DWORD = std::uint32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using BOOL = int;
using HANDLE = void*;
using LPVOID = void*;

struct HostDeviceContext;
using HDC = HostDeviceContext*;

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct POINT {
  LONG x;
  LONG y;
};

struct DDCOLORKEY {
  DWORD dwColorSpaceLowValue;
  DWORD dwColorSpaceHighValue;
};

struct DDPIXELFORMAT {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwFourCC;
  DWORD dwRGBBitCount;
  DWORD dwRBitMask;
  DWORD dwGBitMask;
  DWORD dwBBitMask;
  DWORD dwRGBAlphaBitMask;
};

struct DDSCAPS {
  DWORD dwCaps;
};

struct DDSURFACEDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwHeight;
  DWORD dwWidth;
  LONG lPitch;
  DWORD dwBackBufferCount;
  DWORD dwMipMapCount;
  DWORD dwAlphaBitDepth;
  DWORD dwReserved;
  LPVOID lpSurface;
  DDCOLORKEY ddckCKDestOverlay;
  DDCOLORKEY ddckCKDestBlt;
  DDCOLORKEY ddckCKSrcOverlay;
  DDCOLORKEY ddckCKSrcBlt;
  DDPIXELFORMAT ddpfPixelFormat;
  DDSCAPS ddsCaps;
};

// COM objects are known only by their address; the first word is the method table.
struct IUnknown;
struct IDirectDraw;
struct IDirectDrawSurface;

#define TEXLIFT_METHOD

constexpr HRESULT DD_OK = 0;
constexpr HRESULT DDERR_GENERIC = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DDERR_SURFACEBUSY = static_cast<HRESULT>(0x887601AEu);
constexpr HRESULT DDERR_INVALIDPARAMS = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT DDERR_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT DDERR_OUTOFVIDEOMEMORY = static_cast<HRESULT>(0x887600DCu);
constexpr DWORD DDLOCK_WAIT = 0x1;
constexpr DWORD DDBLT_WAIT = 0x1000000;
constexpr DWORD DDLOCK_READONLY = 0x10;
constexpr DWORD DDLOCK_WRITEONLY = 0x20;
constexpr DWORD DDSD_CAPS = 0x1;
constexpr DWORD DDSD_HEIGHT = 0x2;
constexpr DWORD DDSD_WIDTH = 0x4;
constexpr DWORD DDSD_PITCH = 0x8;
constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
constexpr DWORD DDSD_LPSURFACE = 0x800;
constexpr DWORD DDSD_CKDESTBLT = 0x4000;
constexpr DWORD DDSD_CKSRCBLT = 0x10000;
constexpr DWORD DDSD_MIPMAPCOUNT = 0x20000;
constexpr DWORD DDSCAPS_BACKBUFFER = 0x4;
constexpr DWORD DDSCAPS_COMPLEX = 0x8;
constexpr DWORD DDSCAPS_FLIP = 0x10;
constexpr DWORD DDSCAPS_FRONTBUFFER = 0x20;
constexpr DWORD DDSCAPS_OFFSCREENPLAIN = 0x40;
constexpr DWORD DDSCAPS_OVERLAY = 0x80;
constexpr DWORD DDSCAPS_PRIMARYSURFACE = 0x200;
constexpr DWORD DDSCAPS_SYSTEMMEMORY = 0x800;
constexpr DWORD DDSCAPS_TEXTURE = 0x1000;
constexpr DWORD DDSCAPS_3DDEVICE = 0x2000;
constexpr DWORD DDSCAPS_VIDEOMEMORY = 0x4000;
constexpr DWORD DDSCAPS_ZBUFFER = 0x20000;
constexpr DWORD DDSCAPS_MIPMAP = 0x400000;
constexpr DWORD DDSCAPS_LOCALVIDMEM = 0x10000000;
constexpr DWORD DDSCAPS_NONLOCALVIDMEM = 0x20000000;
constexpr DWORD DDPF_ALPHAPIXELS = 0x1;
constexpr DWORD DDPF_PALETTEINDEXED4 = 0x8;
constexpr DWORD DDPF_PALETTEINDEXEDTO8 = 0x10;
constexpr DWORD DDPF_PALETTEINDEXED8 = 0x20;
constexpr DWORD DDPF_RGB = 0x40;
constexpr DWORD DDPF_PALETTEINDEXED1 = 0x800;
constexpr DWORD DDPF_PALETTEINDEXED2 = 0x1000;
constexpr HRESULT DDERR_SURFACELOST = static_cast<HRESULT>(0x887601C2u);
constexpr DWORD DDSPD_IUNKNOWNPOINTER = 0x1;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }

#endif

#include <cstring>

#include "platform/com_slots.h"

namespace platform {

using SurfaceGetDC = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, HDC*);
using SurfaceReleaseDC = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, HDC);
using SurfaceGetSurfaceDesc = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, DDSURFACEDESC*);
using SurfaceLock = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, RECT*, DDSURFACEDESC*, DWORD,
                                             HANDLE);
using SurfaceUnlock = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, void*);
using SurfaceRelease = ULONG(TEXLIFT_METHOD*)(IDirectDrawSurface*);
using SurfaceBlt = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, RECT*, IDirectDrawSurface*,
                                            RECT*, DWORD, void*);
using SurfaceBltFast = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, DWORD, DWORD,
                                                IDirectDrawSurface*, RECT*, DWORD);
using SurfaceSetColorKey = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, DWORD, DDCOLORKEY*);
using SurfaceIsLost = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*);
// The tag is a GUID, taken by reference: only DirectDraw reads it.
using SurfaceSetPrivateData = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, const void*,
                                                       void*, DWORD, DWORD);
// The caps are DDSCAPS for surface 1 to 3 and DDSCAPS2 for 4 and 7, whose first word is the
// same; the module always passes four words.
using SurfaceGetAttachedSurface = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, DWORD*,
                                                           IDirectDrawSurface**);

// A description to be filled in by the surface, of the size its interface version takes:
// DDSURFACEDESC2 (124 bytes) for surface 4 and 7, whose first 108 bytes are laid out as
// DDSURFACEDESC's.
class SurfaceDescription {
 public:
  explicit SurfaceDescription(DWORD size) {
    std::memset(bytes_, 0, sizeof bytes_);
    const DWORD fitting = size <= sizeof bytes_ && size >= sizeof(DDSURFACEDESC)
                              ? size
                              : static_cast<DWORD>(sizeof(DDSURFACEDESC));
    std::memcpy(bytes_, &fitting, sizeof fitting);
  }
  DDSURFACEDESC* get() { return &description_; }

 private:
  union {
    DDSURFACEDESC description_;
    unsigned char bytes_[124];
  };
};

inline void* surfaceMethod(IDirectDrawSurface* surface, int slot) {
  return (*reinterpret_cast<void* const* const*>(surface))[slot];
}

inline HRESULT surfaceGetDC(IDirectDrawSurface* surface, HDC* dc) {
  return reinterpret_cast<SurfaceGetDC>(surfaceMethod(surface, kGetDCSlot))(surface, dc);
}

inline HRESULT surfaceGetDesc(IDirectDrawSurface* surface, DDSURFACEDESC* description) {
  return reinterpret_cast<SurfaceGetSurfaceDesc>(surfaceMethod(surface, kGetSurfaceDescSlot))(
      surface, description);
}

// The module's own calls of a surface's Lock and Unlock, made from inside an intercepted
// routine, reach DirectDraw's own code unhandled.
inline HRESULT surfaceLock(IDirectDrawSurface* surface, DDSURFACEDESC* description,
                           DWORD flags, RECT* rectangle = nullptr, HANDLE event = nullptr) {
  return reinterpret_cast<SurfaceLock>(surfaceMethod(surface, kLockSlot))(
      surface, rectangle, description, flags, event);
}

inline HRESULT surfaceUnlock(IDirectDrawSurface* surface, void* rectangle = nullptr) {
  return reinterpret_cast<SurfaceUnlock>(surfaceMethod(surface, kUnlockSlot))(surface,
                                                                              rectangle);
}

inline HRESULT surfaceBlt(IDirectDrawSurface* target, RECT* targetRectangle,
                          IDirectDrawSurface* source, RECT* sourceRectangle, DWORD flags,
                          void* effects) {
  return reinterpret_cast<SurfaceBlt>(surfaceMethod(target, kBltSlot))(
      target, targetRectangle, source, sourceRectangle, flags, effects);
}

inline HRESULT surfaceBltFast(IDirectDrawSurface* target, DWORD x, DWORD y,
                              IDirectDrawSurface* source, RECT* sourceRectangle, DWORD flags) {
  return reinterpret_cast<SurfaceBltFast>(surfaceMethod(target, kBltFastSlot))(
      target, x, y, source, sourceRectangle, flags);
}

inline HRESULT surfaceSetColorKey(IDirectDrawSurface* surface, DWORD flags, DDCOLORKEY* key) {
  return reinterpret_cast<SurfaceSetColorKey>(surfaceMethod(surface, kSetColorKeySlot))(
      surface, flags, key);
}

using SurfaceSetSurfaceDesc = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, DDSURFACEDESC*, DWORD);
// Surface 3, 4 and 7 only.
inline HRESULT surfaceSetSurfaceDesc(IDirectDrawSurface* surface, DDSURFACEDESC* description,
                                     DWORD flags) {
  return reinterpret_cast<SurfaceSetSurfaceDesc>(surfaceMethod(surface, kSetSurfaceDescSlot))(
      surface, description, flags);
}

inline HRESULT surfaceRestore(IDirectDrawSurface* surface) {
  return reinterpret_cast<SurfaceIsLost>(surfaceMethod(surface, kRestoreSlot))(surface);
}

inline HRESULT surfaceIsLost(IDirectDrawSurface* surface) {
  return reinterpret_cast<SurfaceIsLost>(surfaceMethod(surface, kIsLostSlot))(surface);
}

inline HRESULT surfaceSetPrivateData(IDirectDrawSurface* surface, const void* tag, void* data,
                                     DWORD size, DWORD flags) {
  return reinterpret_cast<SurfaceSetPrivateData>(surfaceMethod(surface, kSetPrivateDataSlot))(
      surface, tag, data, size, flags);
}

inline ULONG surfaceRelease(IDirectDrawSurface* surface) {
  return reinterpret_cast<SurfaceRelease>(surfaceMethod(surface, kReleaseSlot))(surface);
}

// The next smaller level of a mipmap chain, with a reference taken, or null.
inline IDirectDrawSurface* surfaceNextLevel(IDirectDrawSurface* surface) {
  DWORD caps[4] = {DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
  IDirectDrawSurface* level = nullptr;
  const HRESULT result = reinterpret_cast<SurfaceGetAttachedSurface>(
      surfaceMethod(surface, kGetAttachedSurfaceSlot))(surface, caps, &level);
  return SUCCEEDED(result) ? level : nullptr;
}

inline HRESULT surfaceReleaseDC(IDirectDrawSurface* surface, HDC dc) {
  return reinterpret_cast<SurfaceReleaseDC>(surfaceMethod(surface, kReleaseDCSlot))(surface, dc);
}

}  // namespace platform
