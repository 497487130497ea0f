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
constexpr DWORD DDLOCK_WAIT = 0x1;
constexpr DWORD DDLOCK_READONLY = 0x10;
constexpr DWORD DDLOCK_WRITEONLY = 0x20;
constexpr DWORD DDSD_HEIGHT = 0x2;
constexpr DWORD DDSD_WIDTH = 0x4;
constexpr DWORD DDSD_PITCH = 0x8;
constexpr DWORD DDSD_PIXELFORMAT = 0x1000;
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }

#endif

#include <cstring>

namespace platform {

// Surface methods the handlers call, by their place in the surface's method table.
constexpr int kGetDCSlot = 17;
constexpr int kGetSurfaceDescSlot = 22;
constexpr int kReleaseDCSlot = 26;

using SurfaceGetDC = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, HDC*);
using SurfaceReleaseDC = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, HDC);
using SurfaceGetSurfaceDesc = HRESULT(TEXLIFT_METHOD*)(IDirectDrawSurface*, DDSURFACEDESC*);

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

inline HRESULT surfaceReleaseDC(IDirectDrawSurface* surface, HDC dc) {
  return reinterpret_cast<SurfaceReleaseDC>(surfaceMethod(surface, kReleaseDCSlot))(surface, dc);
}

}  // namespace platform
