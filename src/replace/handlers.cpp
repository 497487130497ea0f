#include "replace/handlers.h"

#include <cstdio>
#include <cstring>

#include "module/texture_state.h"
#include "platform/gdi.h"
#include "replace/dump_log.h"
#include "replace/fingerprint.h"
#include "replace/stretch.h"
#include "replace/texture_constants.h"
#include "replace/texture_file.h"

CreateSurfaceMethod createSurfaceTrampoline = nullptr;
LockMethod lockTrampoline = nullptr;
UnlockMethod unlockTrampoline = nullptr;

namespace {

constexpr int kPathSize = 260;
constexpr char kTextureFolder[] = "textures\\";
constexpr DWORD kLayoutFlags = DDSD_PITCH | DDSD_PIXELFORMAT;

// Bits per pixel and row pitch as the lock described them; where its description does not
// say (its flag is absent, so the field holds whatever was there), as the surface says.
// False when neither says.
bool pixelLayout(IDirectDrawSurface* surface, const DDSURFACEDESC& locked, DWORD& bits,
                 LONG& pitch) {
  bits = locked.ddpfPixelFormat.dwRGBBitCount;
  pitch = locked.lPitch;
  if ((locked.dwFlags & kLayoutFlags) == kLayoutFlags) return true;
  platform::SurfaceDescription asked(locked.dwSize);
  if (!SUCCEEDED(platform::surfaceGetDesc(surface, asked.get()))) return false;
  const DDSURFACEDESC& described = *asked.get();
  for (const DWORD flag : {DWORD{DDSD_PIXELFORMAT}, DWORD{DDSD_PITCH}}) {
    if ((locked.dwFlags & flag) != 0) continue;
    if ((described.dwFlags & flag) == 0) return false;
    if (flag == DDSD_PIXELFORMAT) bits = described.ddpfPixelFormat.dwRGBBitCount;
    if (flag == DDSD_PITCH) pitch = described.lPitch;
  }
  return true;
}

// Only a lock that really hands out the whole 2 MiB, to be written back, may be
// fingerprinted and written: a read-only lock's pixels are read back, never changed.
bool recordOf(HRESULT result, IDirectDrawSurface* surface, const RECT* rectangle,
              const DDSURFACEDESC* description, DWORD flags, LockRecord& record) {
  if (!SUCCEEDED(result) || description == nullptr || (flags & DDLOCK_READONLY) != 0) {
    return false;
  }
  if (description->dwHeight != kTextureSide || description->dwWidth != kTextureSide) {
    return false;
  }
  if (description->lpSurface == nullptr) return false;
  if (rectangle != nullptr && (rectangle->left != 0 || rectangle->top != 0)) return false;
  DWORD bits = 0;
  LONG pitch = 0;
  if (!pixelLayout(surface, *description, bits, pitch)) return false;
  if (bits < 16 || pitch < kTexturePitch) return false;
  record = {surface, description->lpSurface, bits == 16 && pitch == kTexturePitch};
  return true;
}

// "textures\" and the catalogue's name; false when that does not fit the path buffer.
bool replacementPath(const char* fileName, char (&path)[kPathSize]) {
  std::memset(path, 0, sizeof path);
  const std::size_t folder = sizeof kTextureFolder - 1;
  const std::size_t name = std::strlen(fileName);
  if (folder + name >= sizeof path) return false;
  std::memcpy(path, kTextureFolder, folder);
  std::memcpy(path + folder, fileName, name);
  return true;
}

// Packed 16-bit rows are enlarged in software, which gives GDI's own bytes for a 4x
// SRCCOPY at a fraction of its cost. Any other layout goes to GDI, within the surface's
// own device context; where GDI cannot (no device context, or a blit refused on a locked
// surface) the pixels are enlarged directly.
void stretchCorner(const LockRecord& record) {
  if (record.packed) {
    enlargeCorner(record.pixels);
    return;
  }
  HDC dc = nullptr;
  platform::surfaceGetDC(record.surface, &dc);
  const BOOL stretched = platform::stretchBlt(dc, 0, 0, kTextureSide, kTextureSide, dc, 0, 0,
                                              kSourceSide, kSourceSide, SRCCOPY);
  platform::surfaceReleaseDC(record.surface, dc);
  if (dc == nullptr || !stretched) enlargeCorner(record.pixels);
}

void renewPixels(const LockRecord& record) {
  char key[kKeyTextSize];
  writeKeyText(TextureState::textureFingerprint(record.pixels, kTextureBytes), key);
  const char* fileName = textureState().catalogue.fileFor(key);
  if (fileName == nullptr) {
    noteUncatalogued(key, record.pixels);
    stretchCorner(record);
    return;
  }
  // The reader's own open is the test that the file is there: one open, not two.
  char path[kPathSize];
  const bool replaced =
      replacementPath(fileName, path) && TextureState::loadReplacementTexture(path, record.pixels);
  noteOutcome(key, replaced ? TextureOutcome::replaced : TextureOutcome::kept);
}

}  // namespace

HRESULT handleCreateSurface(CreateSurfaceMethod original, IDirectDraw* directDraw,
                            DDSURFACEDESC* description, IDirectDrawSurface** surface,
                            IUnknown* outer) noexcept {
  if (description != nullptr && description->dwWidth == kSourceSide &&
      description->dwHeight == kSourceSide) {
    description->dwWidth = kTextureSide;
    description->dwHeight = kTextureSide;
  }
  return original(directDraw, description, surface, outer);
}

HRESULT handleLock(LockMethod original, IDirectDrawSurface* surface, RECT* rectangle,
                   DDSURFACEDESC* description, DWORD flags, HANDLE event) noexcept {
  const HRESULT result =
      original(surface, rectangle, description, flags & ~DWORD{DDLOCK_WRITEONLY}, event);
  LockRecord record{};
  if (recordOf(result, surface, rectangle, description, flags, record)) {
    // Without memory for the record the lock simply goes unrecorded.
    textureState().lockRegistry.add(record);
  }
  return result;
}

HRESULT handleUnlock(UnlockMethod original, IDirectDrawSurface* surface,
                     void* rectangle) noexcept {
  // The record leaves the registry before the work, so that no other thread's lock or
  // unlock waits for the pixels to be done.
  LockRecord record{};
  if (textureState().lockRegistry.take(surface, record)) renewPixels(record);
  return original(surface, rectangle);
}

HRESULT TEXLIFT_METHOD onCreateSurface(IDirectDraw* directDraw, DDSURFACEDESC* description,
                                       IDirectDrawSurface** surface, IUnknown* outer) noexcept {
  return handleCreateSurface(createSurfaceTrampoline, directDraw, description, surface, outer);
}

HRESULT TEXLIFT_METHOD onLock(IDirectDrawSurface* surface, RECT* rectangle,
                              DDSURFACEDESC* description, DWORD flags, HANDLE event) noexcept {
  return handleLock(lockTrampoline, surface, rectangle, description, flags, event);
}

HRESULT TEXLIFT_METHOD onUnlock(IDirectDrawSurface* surface, void* rectangle) noexcept {
  return handleUnlock(unlockTrampoline, surface, rectangle);
}
