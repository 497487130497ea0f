#pragma once
// A DirectDraw test double for the handlers, the same in both builds: surfaces with real
// pixel memory, a lock that reports what the test scripts, GetDC and ReleaseDC in their
// method-table slots, and trampolines that record every call. On Windows GetDC hands out a
// real GDI device context over the surface's own pixels (a DIB section in a memory DC), so
// the stretch is the system's own; on the host it is the platform's software StretchBlt.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/directdraw.h"

namespace testing_support {

struct SurfaceShape {
  DWORD width = 1024;
  DWORD height = 1024;
  DWORD bitsPerPixel = 16;
  LONG pitch = 0;  // 0: rows packed, width * bytes per pixel
};

// What a lock of the surface hands back; starts as the surface itself reports it. The
// description's fields are written whatever its flags say, as a stale description keeps
// what it held in the fields whose flag is absent.
struct LockScript {
  HRESULT result = DD_OK;
  DWORD flags = 0;  // the description's dwFlags
  DWORD width = 0;
  DWORD height = 0;
  LONG pitch = 0;
  DWORD bitsPerPixel = 0;
  void* pixels = nullptr;
};

enum class DeviceContextScript {
  working,       // a device context that draws into the pixels
  none,          // GetDC fails and stores nothing
  refusesBlits,  // a device context on which StretchBlt reports failure
};

class DoubleSurface;

// What an interface pointer of the double points at: the method table comes first.
struct SurfaceObject {
  const void* const* methods;
  DoubleSurface* owner;
};

class DoubleSurface {
 public:
  explicit DoubleSurface(SurfaceShape shape = {});
  ~DoubleSurface();
  DoubleSurface(const DoubleSurface&) = delete;
  DoubleSurface& operator=(const DoubleSurface&) = delete;

  // The interface pointer the game holds. alias() is a second interface pointer to the same
  // surface, as QueryInterface would give.
  IDirectDrawSurface* surface();
  IDirectDrawSurface* alias();

  unsigned char* pixels() { return pixels_; }
  std::size_t byteSize() const { return byteSize_; }
  std::vector<unsigned char> snapshot() const;

  LockScript lock;
  DeviceContextScript deviceContext = DeviceContextScript::working;
  // GetSurfaceDesc tells the surface's real shape; off, it fails. It sets only those of its
  // description flags that describedFlags keeps.
  bool describesItself = true;
  DWORD describedFlags = ~DWORD{0};
  int getSurfaceDescCalls = 0;

  // Calls of GetDC and ReleaseDC, and the pixels as they were when ReleaseDC came.
  int getDCCalls = 0;
  int releaseDCCalls = 0;
  HDC releasedDC = nullptr;
  std::vector<unsigned char> pixelsAtRelease;

  // Backing for the method slots.
  HRESULT getDC(HDC* dc);
  HRESULT releaseDC(HDC dc);
  HRESULT getSurfaceDesc(DDSURFACEDESC* description);

 private:
  SurfaceShape shape_;
  SurfaceObject object_;
  SurfaceObject alias_;
  std::size_t byteSize_ = 0;
  unsigned char* pixels_ = nullptr;
  std::unique_ptr<unsigned char[]> plainMemory_;
  struct DeviceContext;
  std::unique_ptr<DeviceContext> deviceContext_;
};

// The double behind an interface pointer made by DoubleSurface, or null.
DoubleSurface* doubleOf(IDirectDrawSurface* surface);

// Every call that reached the recording trampolines.
struct CreateSurfaceCall {
  IDirectDraw* directDraw;
  DDSURFACEDESC* description;
  DWORD width;   // the description's size when the call was made
  DWORD height;
  IDirectDrawSurface** surface;
  IUnknown* outer;
};

struct LockCall {
  IDirectDrawSurface* surface;
  RECT* rectangle;
  DDSURFACEDESC* description;
  DWORD flags;
  HANDLE event;
};

struct UnlockCall {
  IDirectDrawSurface* surface;
  void* rectangle;
  std::vector<unsigned char> pixels;  // the surface's pixels when the unlock came
};

struct DirectDrawRecord {
  std::vector<CreateSurfaceCall> creates;
  std::vector<LockCall> locks;
  std::vector<UnlockCall> unlocks;
  HRESULT createResult = DD_OK;
  HRESULT createResultAt1024 = DD_OK;  // for a 1024x1024 request, when not DD_OK
  HRESULT unlockResult = DD_OK;
  bool keepCalls = true;  // off: the trampolines only answer, as for a benchmark
};

// Points the three trampoline slots at recording stand-ins and clears the record.
DirectDrawRecord& recordDirectDraw();
DirectDrawRecord& directDrawRecord();

}  // namespace testing_support
