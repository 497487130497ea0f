#include "replace/handlers.h"

#include <cstdio>
#include <cstring>

#include "module/texture_state.h"
#include "platform/files.h"
#include "platform/gdi.h"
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

// Only a lock that really hands out the whole 2 MiB may be fingerprinted and written.
bool locksWholeTexture(HRESULT result, const RECT* rectangle, const DDSURFACEDESC* description) {
  if (!SUCCEEDED(result) || description == nullptr) return false;
  if (description->dwHeight != kTextureSide || description->dwWidth != kTextureSide) {
    return false;
  }
  if (description->lpSurface == nullptr) return false;
  if (rectangle != nullptr && (rectangle->left != 0 || rectangle->top != 0)) return false;
  if ((description->dwFlags & DDSD_PIXELFORMAT) != 0 &&
      description->ddpfPixelFormat.dwRGBBitCount < 16) {
    return false;
  }
  if ((description->dwFlags & DDSD_PITCH) != 0 && description->lPitch < kTexturePitch) {
    return false;
  }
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

bool fileOpens(const char* path) {
  std::FILE* file = platform::openFile(path, "rt");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// GDI stretches the corner within the surface's own device context. Where it cannot (no
// device context, or a blit refused on a locked surface) the pixels are enlarged directly.
void stretchCorner(IDirectDrawSurface* surface, void* pixels) {
  HDC dc = nullptr;
  platform::surfaceGetDC(surface, &dc);
  const BOOL stretched = platform::stretchBlt(dc, 0, 0, kTextureSide, kTextureSide, dc, 0, 0,
                                              kSourceSide, kSourceSide, SRCCOPY);
  platform::surfaceReleaseDC(surface, dc);
  if (dc == nullptr || !stretched) enlargeCorner(pixels);
}

#if defined(TEXLIFT_DUMP_TEXTURES)
constexpr char kDumpFolder[] = "textures\\dump";

// The dump build: what the game drew under a key the catalogue lacks, for the pack author,
// written once per key, and every such key noted in logi.log.
void dumpUncatalogued(const char* key, const void* pixels) {
  char path[kPathSize];
  std::snprintf(path, sizeof path, "%s\\%s.bmp", kDumpFolder, key);
  if (!fileOpens(path) && platform::makeDirectory(kDumpFolder)) dumpTexture(path, pixels);
  char line[kKeyTextSize + 2];
  std::snprintf(line, sizeof line, "%s\n", key);
  appendLog(line);
}
#endif

void renewPixels(IDirectDrawSurface* surface, void* pixels) {
  char key[kKeyTextSize];
  writeKeyText(TextureState::textureFingerprint(pixels, kTextureBytes), key);
  const char* fileName = textureState().catalogue.fileFor(key);
  if (fileName == nullptr) {
#if defined(TEXLIFT_DUMP_TEXTURES)
    dumpUncatalogued(key, pixels);
#endif
    stretchCorner(surface, pixels);
    return;
  }
  char path[kPathSize];
  if (replacementPath(fileName, path) && fileOpens(path)) {
    TextureState::loadReplacementTexture(path, pixels);
  }
}

}  // namespace

HRESULT TEXLIFT_METHOD onCreateSurface(IDirectDraw* directDraw, DDSURFACEDESC* description,
                                       IDirectDrawSurface** surface, IUnknown* outer) noexcept {
  if (description != nullptr && description->dwWidth == kSourceSide &&
      description->dwHeight == kSourceSide) {
    description->dwWidth = kTextureSide;
    description->dwHeight = kTextureSide;
  }
  return createSurfaceTrampoline(directDraw, description, surface, outer);
}

HRESULT TEXLIFT_METHOD onLock(IDirectDrawSurface* surface, RECT* rectangle,
                              DDSURFACEDESC* description, DWORD flags, HANDLE event) noexcept {
  const HRESULT result =
      lockTrampoline(surface, rectangle, description, flags & ~DWORD{DDLOCK_WRITEONLY}, event);
  if (locksWholeTexture(result, rectangle, description)) {
    // Without memory for the record the lock simply goes unrecorded.
    textureState().lockRegistry.add({surface, description->lpSurface});
  }
  return result;
}

HRESULT TEXLIFT_METHOD onUnlock(IDirectDrawSurface* surface, void* rectangle) noexcept {
  LockRegistry& registry = textureState().lockRegistry;
  const std::int32_t index = registry.find(surface);
  if (index != -1) {
    renewPixels(surface, registry.at(index).pixels);
    registry.removeAt(index);
  }
  return unlockTrampoline(surface, rectangle);
}
