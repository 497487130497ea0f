#include "replace/own_size_locks.h"

#include "platform/gdi.h"
#include "replace/fingerprint.h"
#include "replace/make_texture.h"
#include "replace/picture_file.h"
#include "replace/replaced_picture.h"
#include "replace/stretch.h"
#include "replace/texture_constants.h"
#include "replace/texture_file.h"
#include "replace/texture_state.h"

namespace {

constexpr DWORD kLayoutFlags = DDSD_PITCH | DDSD_PIXELFORMAT;

// Pixel format and row pitch as the lock described them; where its description does not
// say (its flag is absent, so the field holds whatever was there), as the surface says.
// False when neither says.
bool pixelLayout(IDirectDrawSurface* surface, const DDSURFACEDESC& locked, PixelMasks& format,
                 LONG& pitch) {
  format = masksOf(locked.ddpfPixelFormat);
  format.bits = locked.ddpfPixelFormat.dwRGBBitCount;
  pitch = locked.lPitch;
  if ((locked.dwFlags & kLayoutFlags) == kLayoutFlags) return true;
  platform::SurfaceDescription asked(locked.dwSize);
  if (!SUCCEEDED(platform::surfaceGetDesc(surface, asked.get()))) return false;
  const DDSURFACEDESC& described = *asked.get();
  for (const DWORD flag : {DWORD{DDSD_PIXELFORMAT}, DWORD{DDSD_PITCH}}) {
    if ((locked.dwFlags & flag) != 0) continue;
    if ((described.dwFlags & flag) == 0) return false;
    if (flag == DDSD_PIXELFORMAT) {
      format = masksOf(described.ddpfPixelFormat);
      format.bits = described.ddpfPixelFormat.dwRGBBitCount;
    }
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
  PixelMasks format{};
  LONG pitch = 0;
  if (!pixelLayout(surface, *description, format, pitch)) return false;
  if (format.bits < 16 || pitch < kTexturePitch) return false;
  record = {surface, description->lpSurface, format.bits == 16 && pitch == kTexturePitch, pitch};
  // The dump says the format where the tools read it; a surface that tells none is 1-5-5-5.
  // The size of a pixel is the surface's own.
  record.masks = format.bits == 16 && format.red != 0 ? format : kMasks1555;
  record.masks.bits = format.bits;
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
  if (dc == nullptr || !stretched) {
    enlargeCorner(record.pixels, record.pitch, static_cast<int>(record.masks.bits / 8));
  }
}

// Whether all beyond the corner is zero: in the key's own pass where the rows are packed,
// else row by row.
bool outsideIsZero(const LockRecord& record) {
  const auto* pixels = static_cast<const unsigned char*>(record.pixels);
  const std::size_t rowBytes = static_cast<std::size_t>(kTextureSide) * (record.masks.bits / 8);
  const std::size_t corner = static_cast<std::size_t>(kSourceSide) * (record.masks.bits / 8);
  for (int y = 0; y < kTextureSide; ++y) {
    const unsigned char* row = pixels + static_cast<long>(y) * record.pitch;
    for (std::size_t x = y < kSourceSide ? corner : 0; x < rowBytes; ++x) {
      if (row[x] != 0) return false;
    }
  }
  return true;
}

void makeOwnTexture(const LockRecord& record) {
  bool fresh;
  std::uint32_t key;
  if (record.packed) {
    const TextureScan scan = scanTexture(record.pixels);
    key = scan.all;
    fresh = scan.outsideIsZero;
  } else {
    key = textureFingerprint(record.pixels, kTextureBytes);
    fresh = outsideIsZero(record);
  }
  char text[kKeyTextSize];
  writeKeyText(key, text);
  TextureState& state = textureState();
  char fileName[LiveCatalogue::kNameSize];
  if (!state.lookups.fileFor(text, fileName)) {
    // A picture the game drew at this size is left as drawn.
    if (!fresh) return;
    noteUncatalogued(text,
                     {record.pixels, record.pitch, kTextureSide,
                      static_cast<int>(record.masks.bits / 8)},
                     record.masks);
    state.outcomes.note(key, TextureOutcome::stretched);
    stretchCorner(record);
    return;
  }
  char path[kPathSize];
  const bool named = replacementPath(fileName, path);
  const bool replaced =
      named && (namesPicture(fileName)
                    ? replaceWithPicture(path, record.pixels, record.pitch, record.masks)
                    : TextureState::loadReplacementTexture(path, record.pixels));
  const TextureOutcome outcome = replaced ? TextureOutcome::replaced : TextureOutcome::kept;
  noteOutcome(text, outcome);
  state.outcomes.note(key, outcome, fileName, named ? path : nullptr);
}

}  // namespace

HRESULT lockAtOwnSize(LockMethod original, IDirectDrawSurface* surface, RECT* rectangle,
                      DDSURFACEDESC* description, DWORD flags, HANDLE event) noexcept {
  const HRESULT result =
      original(surface, rectangle, description, flags & ~DWORD{DDLOCK_WRITEONLY}, event);
  if (!SUCCEEDED(result)) return result;
  TextureState& state = textureState();
  // Its pixels are handed out: the address space they take is counted as taken now.
  state.views.settleOwnSize(surface);
  LockRecord record{};
  if (recordOf(result, surface, rectangle, description, flags, record)) {
    // Without memory for the record the lock simply goes unrecorded.
    state.lockRegistry.add(record);
  } else {
    // A record left from a surface released while locked is not this surface's.
    state.lockRegistry.drop(surface);
  }
  return result;
}

HRESULT unlockAtOwnSize(UnlockMethod original, IDirectDrawSurface* surface,
                        void* rectangle) noexcept {
  // The record leaves the registry before the work, so that no other thread's lock or
  // unlock waits for the pixels to be done.
  LockRecord record{};
  if (textureState().lockRegistry.take(surface, record)) makeOwnTexture(record);
  return original(surface, rectangle);
}
