#pragma once
// A small DirectDraw of the tests' own, the same in both builds. Its CreateSurface makes real
// surfaces of the size and pixel format asked for, mipmap chains included; each surface has an
// interface pointer of its own for every version, each with its own reference count, and is
// destroyed when all of them are 0. Its method tables hold what the handlers and a game call:
// QueryInterface, AddRef, Release, Lock (whole or a rectangle, a second lock refused as Wine
// refuses it), Unlock, IsLost, GetSurfaceDesc, GetDC, ReleaseDC, Blt and BltFast (rectangles,
// colour fill, source colour key), SetColorKey, Restore, GetAttachedSurface and SetPrivateData
// (an IUnknown released when the surface goes).
//
// The methods the module intercepts lead into its handlers, as DirectDraw's patched routines
// do, unless a test turns that off: a test calls a surface's methods as the game does. The
// module's own calls from inside a handler reach the double's own code. The three trampolines
// record every call that reaches them.
//
// On Windows GetDC hands out a real GDI device context over the surface's own pixels (a DIB
// section in a memory DC), so drawing is the system's own; on the host it is the platform's
// software StretchBlt over a host device context.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "platform/directdraw.h"
#include "replace/handlers.h"

namespace testing_support {

// A surface's interface versions, in the module's order.
enum SurfaceVersion : int { kSurface1, kSurface2, kSurface3, kSurface4, kSurface7, kVersions };

// DirectDraw's answers the double gives, by names both builds share.
constexpr HRESULT kNotLocked = static_cast<HRESULT>(0x88760248u);        // DDERR_NOTLOCKED
constexpr HRESULT kNotFound = static_cast<HRESULT>(0x887600FFu);         // DDERR_NOTFOUND
constexpr HRESULT kInvalidRect = static_cast<HRESULT>(0x88760096u);      // DDERR_INVALIDRECT
constexpr HRESULT kNoColourKey = static_cast<HRESULT>(0x887600D7u);      // DDERR_NOCOLORKEY
constexpr HRESULT kDCAlreadyMade = static_cast<HRESULT>(0x8876026Cu);    // DDERR_DCALREADYCREATED
constexpr HRESULT kUnsupported = static_cast<HRESULT>(0x80004001u);      // DDERR_UNSUPPORTED
constexpr HRESULT kNoInterface = static_cast<HRESULT>(0x80004002u);      // E_NOINTERFACE
constexpr DWORD kBltColourFill = 0x400;           // DDBLT_COLORFILL
constexpr DWORD kBltKeySource = 0x8000;           // DDBLT_KEYSRC
constexpr DWORD kBltKeySourceOverride = 0x10000;  // DDBLT_KEYSRCOVERRIDE
constexpr DWORD kBltWait = 0x1000000;             // DDBLT_WAIT
constexpr DWORD kBltFastSourceKey = 0x1;          // DDBLTFAST_SRCCOLORKEY
constexpr DWORD kBltFastWait = 0x10;              // DDBLTFAST_WAIT
constexpr DWORD kKeyDestinationBlt = 0x2;         // DDCKEY_DESTBLT
constexpr DWORD kKeySourceBlt = 0x8;              // DDCKEY_SOURCEBLT
constexpr DWORD kPixelsOfZ = 0x400;               // DDPF_ZBUFFER
constexpr DWORD kPixelsOfFourCC = 0x4;            // DDPF_FOURCC

#if defined(_WIN32)
using BltEffects = DDBLTFX;
#else
// The fields of DDBLTFX the double reads, by their own names.
struct BltEffects {
  DWORD dwSize;
  DWORD dwFillColor;
  DDCOLORKEY ddckDestColorkey;
  DDCOLORKEY ddckSrcColorkey;
};
#endif

struct SurfaceShape {
  DWORD width = 1024;
  DWORD height = 1024;
  DWORD bitsPerPixel = 16;
  LONG pitch = 0;  // 0: rows packed, to whole 4 bytes as DirectDraw lays them out
  // The channels; all 0: 1-5-5-5 for 16 bits, X8R8G8B8 for 24 and 32, palettized for 8.
  DWORD red = 0, green = 0, blue = 0, alpha = 0;
  DWORD caps = DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY;
  DWORD levels = 1;  // a mipmap chain's, this surface's own included
  DWORD fourCC = 0;  // pixels of a FourCC format (YUY2, say) rather than RGB ones
};

// What a lock of the surface hands back; starts as the surface itself reports it. The
// description's fields are written whatever its flags say, as a stale description keeps
// what it held in the fields whose flag is absent. A locked rectangle's pixels start within
// `pixels`.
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
  int version;
};

class DoubleSurface {
 public:
  // A surface of the test's own, made as the given version; its pointer of that version holds
  // one reference.
  explicit DoubleSurface(SurfaceShape shape = {}, int madeAs = kSurface1);
  ~DoubleSurface();
  DoubleSurface(const DoubleSurface&) = delete;
  DoubleSurface& operator=(const DoubleSurface&) = delete;

  // The pointer the surface was made as; alias() is another version's, as QueryInterface
  // would give; pointer(v) that version's. None takes a reference.
  IDirectDrawSurface* surface() { return pointer(madeAs_); }
  IDirectDrawSurface* alias() { return pointer(madeAs_ == kSurface7 ? kSurface1 : kSurface7); }
  IDirectDrawSurface* pointer(int version);
  int madeAs() const { return madeAs_; }

  const SurfaceShape& shape() const { return shape_; }
  LONG pitch() const { return shape_.pitch; }
  int bytesPerPixel() const { return static_cast<int>(shape_.bitsPerPixel / 8); }
  unsigned char* pixels() { return pixels_; }
  std::size_t byteSize() const { return byteSize_; }
  std::vector<unsigned char> snapshot() const;

  // A mipmap chain's smaller levels, largest first; a level's own are none.
  std::size_t levelCount() const { return levels_.size(); }
  DoubleSurface& level(std::size_t i) { return *levels_[i]; }

  ULONG references(int version) const { return references_[version].load(); }
  bool destroyed() const { return destroyed_.load(); }
  bool isLocked() const { return locked_.load(); }
  bool hasSourceKey() const { return hasSourceKey_; }
  DDCOLORKEY sourceKey() const { return sourceKey_; }
  std::size_t privateDataHeld() const { return privateData_.size(); }

  // Scripts.
  LockScript lock;
  DeviceContextScript deviceContext = DeviceContextScript::working;
  // GetSurfaceDesc tells the surface's real shape; off, it fails. It sets only those of its
  // description flags that describedFlags keeps.
  bool describesItself = true;
  DWORD describedFlags = ~DWORD{0};
  bool lost = false;  // IsLost, Lock, GetDC and blits answer DDERR_SURFACELOST until Restore
  HRESULT unlockResult = DD_OK;  // after an unlock that succeeded
  bool keepsPrivateData = true;  // off: SetPrivateData is refused, as by another DirectDraw
  // The versions QueryInterface answers, a bit each (1 << kSurface1 ...); an older DirectDraw
  // has no surface 4 or 7.
  unsigned answers = (1u << kVersions) - 1;
  // Run as a Lock, an Unlock or a Release begins, before anything is checked: a test may
  // hold the thread there.
  std::function<void(DWORD flags)> beforeLock;
  std::function<void()> beforeUnlock;
  std::function<void()> beforeRelease;

  // What was called.
  int lockCalls = 0;
  int unlockCalls = 0;
  DWORD lastLockFlags = 0;
  int getSurfaceDescCalls = 0;
  int getDCCalls = 0;
  int releaseDCCalls = 0;
  int bltCalls = 0;  // Blt and BltFast into the surface
  int setColorKeyCalls = 0;
  int restoreCalls = 0;
  HDC releasedDC = nullptr;
  std::vector<unsigned char> pixelsAtRelease;  // the pixels when ReleaseDC came

  // What the method slots do, DirectDraw's own code.
  HRESULT query(int version, void** out);
  ULONG addRef(int version);
  ULONG release(int version);
  HRESULT lockPixels(RECT* rectangle, DDSURFACEDESC* description, DWORD flags);
  HRESULT unlockPixels();
  HRESULT getSurfaceDesc(DDSURFACEDESC* description);
  HRESULT getDC(HDC* dc);
  HRESULT releaseDC(HDC dc);
  HRESULT blt(RECT* targetRectangle, DoubleSurface* source, RECT* sourceRectangle, DWORD flags,
              const BltEffects* effects);
  HRESULT bltFast(DWORD x, DWORD y, DoubleSurface* source, RECT* sourceRectangle, DWORD flags);
  HRESULT setColorKey(DWORD flags, const DDCOLORKEY* key);
  HRESULT restore();
  HRESULT nextLevel(int version, const DWORD* caps, IDirectDrawSurface** level);
  HRESULT setPrivateData(const void* tag, void* data, DWORD size, DWORD flags);

  // Made by the double's CreateSurface: destroyed, and freed, by the last Release.
  bool ownedByRecord = false;

 private:
  friend struct SurfaceMaker;
  bool inside(const RECT& rectangle) const;
  unsigned char* at(LONG x, LONG y) { return pixels_ + y * shape_.pitch + x * bytesPerPixel(); }
  void copyFrom(DoubleSurface& source, const RECT& from, const RECT& to, bool keyed,
                DDCOLORKEY key);
  void destroy();
  void releasePrivateData();
  void describe(DDSURFACEDESC& description) const;

  SurfaceShape shape_;
  int madeAs_;
  SurfaceObject objects_[kVersions];
  std::atomic<ULONG> references_[kVersions];
  std::atomic<bool> destroyed_{false};
  std::atomic<bool> locked_{false};
  bool dcOpen_ = false;
  bool hasSourceKey_ = false;
  DDCOLORKEY sourceKey_{};
  bool hasDestinationKey_ = false;
  DDCOLORKEY destinationKey_{};
  struct PrivateData {
    unsigned char tag[16];
    IUnknown* object;
  };
  std::vector<PrivateData> privateData_;
  std::size_t byteSize_ = 0;
  unsigned char* pixels_ = nullptr;
  std::unique_ptr<unsigned char[]> plainMemory_;
  struct DeviceContext;
  std::unique_ptr<DeviceContext> deviceContext_;
  DoubleSurface* top_ = nullptr;  // of a smaller level
  std::vector<std::unique_ptr<DoubleSurface>> levels_;
};

// The double behind any interface pointer of a DoubleSurface, or null.
DoubleSurface* doubleOf(IDirectDrawSurface* surface);

// Every call that reached the recording trampolines.
struct CreateSurfaceCall {
  IDirectDraw* directDraw;
  DDSURFACEDESC* description;
  DDSURFACEDESC asked;  // the description's first 108 bytes when the call was made
  DWORD width;          // the same description's size
  DWORD height;
  IDirectDrawSurface** surface;
  IUnknown* outer;
  HRESULT result;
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
  // When set, answers each creation instead of the two above; the surface is made on DD_OK.
  std::function<HRESULT(const DDSURFACEDESC&)> createAnswer;
  HRESULT unlockResult = DD_OK;  // what the unlock trampoline answers after its unlock
  bool keepCalls = true;  // off: the trampolines only answer, as for a benchmark or threads
  // The intercepted methods lead into the handlers, as the game's calls do.
  bool intercepted = true;
  // What the surfaces CreateSurface makes are like: SetPrivateData kept or refused, the
  // versions QueryInterface answers, the format of those that name none, the version a
  // DDSURFACEDESC2 makes.
  bool surfacesKeepPrivateData = true;
  unsigned surfacesAnswer = (1u << kVersions) - 1;
  DWORD displayBits = 16;
  int madeAsFromDescription2 = kSurface7;
  // Runs with each surface CreateSurface made, before the caller has it, and as each is
  // destroyed, once its memory is given back (or kept for the next, below).
  std::function<void(DoubleSurface&)> afterMade;
  std::function<void()> afterDestroyed;
  // A destroyed surface's interface pointers are handed out again by the next CreateSurface,
  // as DirectDraw's memory is used again.
  bool reuseAddresses = false;
  // Each creation passes once through this routine first, as one interface version's
  // CreateSurface may call another's (which the module has intercepted); null: none.
  CreateSurfaceMethod through = nullptr;
  // Each surface CreateSurface made, in order; null once it is destroyed.
  std::vector<DoubleSurface*> made;
  // Surfaces destroyed while a lock of theirs was open.
  std::atomic<int> destroyedLocked{0};
};

// Points the three trampoline slots at the double, frees the surfaces CreateSurface made for
// an earlier test, and clears the record.
DirectDrawRecord& recordDirectDraw();
DirectDrawRecord& directDrawRecord();
// Surfaces CreateSurface made that are not destroyed yet.
std::size_t surfacesAlive();

// The surface's own methods, uncalled by the handlers: the originals a handler takes.
ULONG TEXLIFT_METHOD doubleRelease(IDirectDrawSurface* surface);
HRESULT TEXLIFT_METHOD doubleCreateSurface(IDirectDraw* directDraw, DDSURFACEDESC* description,
                                           IDirectDrawSurface** surface, IUnknown* outer);

// The game's calls that platform/directdraw.h does not make.
ULONG addRef(IDirectDrawSurface* surface);
HRESULT restore(IDirectDrawSurface* surface);
// The surface's pointer of that version, with a reference taken, or null.
IDirectDrawSurface* queryVersion(IDirectDrawSurface* surface, int version);

}  // namespace testing_support
