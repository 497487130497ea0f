#include "replace/handlers.h"

#include <cstdio>
#include <cstring>

#include "module/texture_state.h"
#include "platform/gdi.h"
#include "platform/outermost.h"
#include "replace/dump_log.h"
#include "replace/fingerprint.h"
#include "replace/mip_levels.h"
#include "replace/player_notes.h"
#include "replace/stretch.h"
#include "replace/texture_constants.h"
#include "replace/texture_file.h"

CreateSurfaceMethod createSurfaceTrampoline = nullptr;
LockMethod lockTrampoline = nullptr;
UnlockMethod unlockTrampoline = nullptr;
void (*learnSurfaceMethods)(IDirectDrawSurface* surface) = nullptr;

namespace {

constexpr int kPathSize = 260;
constexpr char kTextureFolder[] = "textures\\";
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
  record.masks = format.bits == 16 && format.red != 0 ? format : kMasks1555;
  return true;
}

// A whole lock of a smaller level of an enlarged chain, to be made again from the level
// above once the game has drawn into it.
bool levelRecordOf(HRESULT result, IDirectDrawSurface* surface, const RECT* rectangle,
                   const DDSURFACEDESC* description, DWORD flags, const SurfaceFacts& facts,
                   LockRecord& record) {
  if (!SUCCEEDED(result) || description == nullptr || (flags & DDLOCK_READONLY) != 0) {
    return false;
  }
  if (facts.top == nullptr || rectangle != nullptr || description->lpSurface == nullptr) {
    return false;
  }
  if (description->dwWidth != static_cast<DWORD>(facts.side) ||
      description->dwHeight != static_cast<DWORD>(facts.side)) {
    return false;
  }
  record = {surface, description->lpSurface, false, description->lPitch, true};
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

// Replaces, keeps or stretches the picture by its key. Made is false when the pixels are
// still the game's own (kept); whole, when what was made depends on the key alone.
struct Outcome {
  bool made;
  bool whole;
};

Outcome makeTexture(std::uint32_t fingerprint, const LockRecord& record) {
  char key[kKeyTextSize];
  writeKeyText(fingerprint, key);
  const char* fileName = textureState().catalogue.fileFor(key);
  if (fileName == nullptr) {
    noteUncatalogued(key, record.pixels, record.masks);
    stretchCorner(record);
    return {true, true};
  }
  // The reader's own open is the test that the file is there: one open, not two.
  char path[kPathSize];
  bool whole = false;
  const bool replaced = replacementPath(fileName, path) &&
                        TextureState::loadReplacementTexture(path, record.pixels, &whole);
  noteOutcome(key, replaced ? TextureOutcome::replaced : TextureOutcome::kept);
  return {replaced, whole};
}

// A lock of a level that really hands out side x side pixels of that format, at least.
bool holdsSide(const DDSURFACEDESC& locked, int side, const PixelMasks& masks) {
  const auto wanted = static_cast<DWORD>(side);
  return locked.lpSurface != nullptr && locked.dwWidth >= wanted && locked.dwHeight >= wanted &&
         locked.lPitch >= static_cast<LONG>(side * (masks.bits / 8));
}

// Each smaller level from the one above, top down, each locked while the next is made.
bool makeLevels(const void* top, LONG topPitch, const SurfaceFacts& facts) {
  if (!canAverage(facts.masks) || topPitch < static_cast<LONG>(kTextureSide * (facts.masks.bits / 8))) {
    return false;
  }
  const void* above = top;
  LONG abovePitch = topPitch;
  IDirectDrawSurface* held = nullptr;
  bool madeAll = true;
  for (int i = 0; i < facts.levelCount; ++i) {
    platform::SurfaceDescription locked(facts.descriptionSize);
    const int side = kTextureSide >> (i + 1);
    const HRESULT result = platform::surfaceLock(facts.levels[i], locked.get(), DDLOCK_WAIT);
    if (!SUCCEEDED(result) || !holdsSide(*locked.get(), side, facts.masks)) {
      if (SUCCEEDED(result)) platform::surfaceUnlock(facts.levels[i]);
      madeAll = false;
      break;
    }
    halveLevel(above, abovePitch, locked.get()->lpSurface, locked.get()->lPitch, side,
               facts.masks);
    if (held != nullptr) platform::surfaceUnlock(held);
    held = facts.levels[i];
    above = locked.get()->lpSurface;
    abovePitch = locked.get()->lPitch;
  }
  if (held != nullptr) platform::surfaceUnlock(held);
  return madeAll;
}

// What the module left in the surface, remembered for its next unlock: a surface still
// holding exactly that is not the game's picture, and its part beyond the corner counts as
// the zeros of a fresh surface when the game draws the corner again.
void rememberMade(const LockRecord& record, SurfaceFacts facts, std::uint32_t key,
                  std::uint32_t gameAll, Outcome outcome) {
  MadePrints prints{gameAll, 0};
  if (outcome.made && !textureState().outputs.find(key, prints)) {
    const TextureFingerprints made = textureFingerprints(record.pixels);
    prints = {made.all, made.outside};
    if (outcome.whole) textureState().outputs.keep(key, prints);
  }
  facts.written = true;
  facts.pixels = record.pixels;
  facts.all = prints.all;
  facts.outside = prints.outside;
  facts.outsideIsOurs = outcome.made && record.packed;
  if (facts.levelCount > 0) {
    facts.levelsMade = outcome.made && makeLevels(record.pixels, record.pitch, facts);
  }
  textureState().surfaces.remember(record.surface, facts);
}

// The key of what the game drew, or false when the surface still holds what the module
// left at its last unlock. One pass tells that; the corner's own key needs a second only
// when the game has drawn into what the module made.
bool gameKey(const LockRecord& record, const SurfaceFacts& facts, bool known,
             std::uint32_t& key, std::uint32_t& all) {
  key = all = TextureState::textureFingerprint(record.pixels, kTextureBytes);
  if (!known || !facts.written || (facts.pixels != nullptr && facts.pixels != record.pixels)) {
    return true;
  }
  if (all == facts.all) return false;
  if (facts.outsideIsOurs) {
    const TextureFingerprints prints = textureFingerprints(record.pixels);
    if (prints.outside == facts.outside) key = prints.corner;
  }
  return true;
}

void renewPixels(const LockRecord& record) {
  SurfaceFacts facts;
  const bool known = textureState().surfaces.find(record.surface, facts);
  std::uint32_t key = 0;
  std::uint32_t all = 0;
  if (!gameKey(record, facts, known, key, all)) return;
  rememberMade(record, facts, key, all, makeTexture(key, record));
}

// The game's picture blitted into the corner of an enlarged texture, handled as on a fresh
// surface.
void renewAfterUpload(IDirectDrawSurface* surface, const SurfaceFacts& facts) {
  platform::SurfaceDescription locked(facts.descriptionSize);
  LockRecord record{};
  const HRESULT result = platform::surfaceLock(surface, locked.get(), DDLOCK_WAIT);
  if (!recordOf(result, surface, nullptr, locked.get(), DDLOCK_WAIT, record)) {
    if (SUCCEEDED(result)) platform::surfaceUnlock(surface);
    return;
  }
  const TextureFingerprints prints = textureFingerprints(record.pixels);
  const std::uint32_t key = record.packed ? prints.corner : prints.all;
  rememberMade(record, facts, key, prints.all, makeTexture(key, record));
  platform::surfaceUnlock(surface);
}

// A smaller level shows the level above it, once the top shows what the module made.
void remakeLevel(IDirectDrawSurface* level, void* pixels, LONG pitch) {
  SurfaceFacts facts;
  SurfaceFacts top;
  if (!textureState().surfaces.find(level, facts) || facts.top == nullptr) return;
  if (!textureState().surfaces.find(facts.top, top) || !top.levelsMade) return;
  platform::SurfaceDescription above(top.descriptionSize);
  if (!SUCCEEDED(platform::surfaceLock(facts.above, above.get(), DDLOCK_WAIT | DDLOCK_READONLY))) {
    return;
  }
  if (holdsSide(*above.get(), 2 * facts.side, top.masks) &&
      pitch >= static_cast<LONG>(facts.side * (top.masks.bits / 8))) {
    halveLevel(above.get()->lpSurface, above.get()->lPitch, pixels, pitch, facts.side,
               top.masks);
  }
  platform::surfaceUnlock(facts.above);
}

void remakeLevelNow(IDirectDrawSurface* level, const SurfaceFacts& facts) {
  SurfaceFacts top;
  if (!textureState().surfaces.find(facts.top, top) || !top.levelsMade) return;
  platform::SurfaceDescription locked(top.descriptionSize);
  if (!SUCCEEDED(platform::surfaceLock(level, locked.get(), DDLOCK_WAIT))) return;
  if (holdsSide(*locked.get(), facts.side, top.masks)) {
    remakeLevel(level, locked.get()->lpSurface, locked.get()->lPitch);
  }
  platform::surfaceUnlock(level);
}

bool outOfMemory(HRESULT result) {
  return result == DDERR_OUTOFMEMORY || result == DDERR_OUTOFVIDEOMEMORY ||
         result == E_OUTOFMEMORY;
}

// The bytes a texture of that side takes, a third more for a chain's smaller levels. A
// format not given is taken at 32 bits.
std::uint32_t textureBytes(const DDSURFACEDESC& description, std::uint32_t side, bool chain) {
  const DWORD bits = (description.dwFlags & DDSD_PIXELFORMAT) != 0
                         ? description.ddpfPixelFormat.dwRGBBitCount
                         : 32;
  const std::uint32_t pixelBytes = bits > 0 && bits <= 32 ? (bits + 7) / 8 : 4;
  const std::uint32_t bytes = side * side * pixelBytes;
  return chain ? bytes + bytes / 3 : bytes;
}

bool asksForMipmaps(const DDSURFACEDESC& description) {
  return (description.dwFlags & DDSD_CAPS) != 0 &&
         (description.ddsCaps.dwCaps & DDSCAPS_MIPMAP) != 0;
}

// The facts of a surface the module made larger: the address space it is still to take,
// and for a mipmap chain its smaller levels and their format.
void rememberEnlarged(IDirectDrawSurface* surface, const DDSURFACEDESC& asked,
                      std::uint32_t bytes) {
  SurfaceFacts facts;
  facts.enlarged = true;
  facts.promisedBytes = bytes;
  facts.descriptionSize = asked.dwSize;
  if (asksForMipmaps(asked)) {
    platform::SurfaceDescription described(asked.dwSize);
    if (SUCCEEDED(platform::surfaceGetDesc(surface, described.get()))) {
      facts.masks = masksOf(described.get()->ddpfPixelFormat);
    }
    IDirectDrawSurface* above = surface;
    while (facts.levelCount < kMostLevels) {
      IDirectDrawSurface* level = platform::surfaceNextLevel(above);
      if (level == nullptr) break;
      // The chain holds its levels; the reference GetAttachedSurface took goes at once.
      platform::surfaceRelease(level);
      SurfaceFacts levelFacts;
      levelFacts.top = surface;
      levelFacts.above = above;
      levelFacts.side = kTextureSide >> (facts.levelCount + 1);
      levelFacts.descriptionSize = asked.dwSize;
      textureState().surfaces.remember(level, levelFacts);
      facts.levels[facts.levelCount++] = level;
      above = level;
    }
    if (!canAverage(facts.masks) && facts.levelCount > 0) noteUnreadableLevels(facts.masks);
  }
  textureState().surfaces.remember(surface, facts);
}

bool isGameWhole(const RECT* rectangle) {
  return rectangle != nullptr && rectangle->left == 0 && rectangle->top == 0 &&
         rectangle->right == kSourceSide && rectangle->bottom == kSourceSide;
}

enum class Upload { none, enlarged, ownSize };

// What a blit of the game's whole texture copies from: the whole of an enlarged source, or
// a 256x256 picture of the game's own size.
Upload uploadFrom(IDirectDrawSurface* source, const RECT* sourceRectangle) {
  if (source == nullptr) return Upload::none;
  SurfaceFacts facts;
  const bool known = textureState().surfaces.find(source, facts);
  if (known && facts.enlarged) {
    return sourceRectangle == nullptr || isGameWhole(sourceRectangle) ? Upload::enlarged
                                                                     : Upload::none;
  }
  if (sourceRectangle != nullptr) return isGameWhole(sourceRectangle) ? Upload::ownSize : Upload::none;
  platform::SurfaceDescription described(sizeof(DDSURFACEDESC));
  if (!SUCCEEDED(platform::surfaceGetDesc(source, described.get()))) return Upload::none;
  return described.get()->dwWidth == static_cast<DWORD>(kSourceSide) &&
                 described.get()->dwHeight == static_cast<DWORD>(kSourceSide)
             ? Upload::ownSize
             : Upload::none;
}

// After a whole copy from an enlarged source the target holds what the module made of the
// source.
void takeOverMade(IDirectDrawSurface* target, SurfaceFacts facts, IDirectDrawSurface* source) {
  SurfaceFacts from;
  if (!textureState().surfaces.find(source, from)) return;
  facts.written = from.written;
  facts.pixels = nullptr;
  facts.all = from.all;
  facts.outside = from.outside;
  facts.outsideIsOurs = from.outsideIsOurs;
  if (facts.levelCount > 0) {
    facts.levelsMade = false;
    platform::SurfaceDescription locked(facts.descriptionSize);
    if (from.outsideIsOurs &&
        SUCCEEDED(platform::surfaceLock(target, locked.get(), DDLOCK_WAIT | DDLOCK_READONLY))) {
      facts.levelsMade = locked.get()->lpSurface != nullptr &&
                         makeLevels(locked.get()->lpSurface, locked.get()->lPitch, facts);
      platform::surfaceUnlock(target);
    }
  }
  textureState().surfaces.remember(target, facts);
}

void afterBlit(IDirectDrawSurface* target, const SurfaceFacts& facts, Upload upload,
               IDirectDrawSurface* source) {
  if (facts.top != nullptr) {
    remakeLevelNow(target, facts);
  } else if (upload == Upload::enlarged) {
    takeOverMade(target, facts, source);
  } else if (upload == Upload::ownSize) {
    renewAfterUpload(target, facts);
  }
}

}  // namespace

HRESULT handleCreateSurface(CreateSurfaceMethod original, IDirectDraw* directDraw,
                            DDSURFACEDESC* description, IDirectDrawSurface** surface,
                            IUnknown* outer) noexcept {
  if (description == nullptr || description->dwWidth != kSourceSide ||
      description->dwHeight != kSourceSide) {
    return original(directDraw, description, surface, outer);
  }
  TextureState& state = textureState();
  const bool chain = asksForMipmaps(*description);
  const std::uint32_t larger = textureBytes(*description, kTextureSide, chain);
  if (state.addressReserve.roomFor(larger, state.surfaces.promisedBytes())) {
    description->dwWidth = kTextureSide;
    description->dwHeight = kTextureSide;
    const HRESULT result = original(directDraw, description, surface, outer);
    if (!outOfMemory(result)) {
      if (SUCCEEDED(result) && surface != nullptr && *surface != nullptr) {
        state.addressReserve.granted(larger);
        rememberEnlarged(*surface, *description, larger);
      }
      return result;
    }
    // The game's own size may still fit where the larger did not.
    description->dwWidth = kSourceSide;
    description->dwHeight = kSourceSide;
  }
  noteLeftAtOwnSize();
  const HRESULT result = original(directDraw, description, surface, outer);
  if (SUCCEEDED(result) && surface != nullptr && *surface != nullptr) {
    const std::uint32_t own = textureBytes(*description, kSourceSide, chain);
    state.addressReserve.granted(own);
    SurfaceFacts facts;
    facts.promisedBytes = own;
    state.surfaces.remember(*surface, facts);
  }
  return result;
}

HRESULT handleLock(LockMethod original, IDirectDrawSurface* surface, RECT* rectangle,
                   DDSURFACEDESC* description, DWORD flags, HANDLE event) noexcept {
  const HRESULT result =
      original(surface, rectangle, description, flags & ~DWORD{DDLOCK_WRITEONLY}, event);
  if (!SUCCEEDED(result)) return result;
  TextureState& state = textureState();
  LockRecord record{};
  SurfaceFacts facts;
  const bool known = state.surfaces.find(surface, facts);
  if (recordOf(result, surface, rectangle, description, flags, record) ||
      (known && levelRecordOf(result, surface, rectangle, description, flags, facts, record))) {
    // Without memory for the record the lock simply goes unrecorded.
    state.lockRegistry.add(record);
  } else {
    // A record left from a surface released while locked is not this surface's.
    state.lockRegistry.drop(surface);
  }
  if (known && facts.promisedBytes != 0) {
    // Its pixels are handed out: the address space they take is counted as taken now.
    facts.promisedBytes = 0;
    state.surfaces.remember(surface, facts);
  }
  return result;
}

HRESULT handleUnlock(UnlockMethod original, IDirectDrawSurface* surface,
                     void* rectangle) noexcept {
  // The record leaves the registry before the work, so that no other thread's lock or
  // unlock waits for the pixels to be done.
  LockRecord record{};
  if (textureState().lockRegistry.take(surface, record)) {
    if (record.level) {
      remakeLevel(surface, record.pixels, record.pitch);
    } else {
      renewPixels(record);
    }
  }
  return original(surface, rectangle);
}

ULONG handleRelease(ReleaseMethod original, IDirectDrawSurface* surface) noexcept {
  TextureState& state = textureState();
  const std::uint64_t generation = state.surfaces.generationOf(surface);
  const ULONG left = original(surface);
  if (left == 0) {
    state.lockRegistry.drop(surface);
    SurfaceFacts facts;
    if (generation != 0 && state.surfaces.find(surface, facts)) {
      for (int i = 0; i < facts.levelCount; ++i) state.lockRegistry.drop(facts.levels[i]);
    }
    state.surfaces.forget(surface, generation);
  }
  return left;
}

HRESULT handleBlt(BltMethod original, IDirectDrawSurface* target, RECT* targetRectangle,
                  IDirectDrawSurface* source, RECT* sourceRectangle, DWORD flags,
                  void* effects) noexcept {
  SurfaceFacts facts;
  if (!textureState().surfaces.find(target, facts)) {
    return original(target, targetRectangle, source, sourceRectangle, flags, effects);
  }
  Upload upload = Upload::none;
  if (facts.enlarged && isGameWhole(targetRectangle)) upload = uploadFrom(source, sourceRectangle);
  HRESULT result;
  if (upload == Upload::enlarged) {
    result = original(target, nullptr, source, nullptr, flags, effects);
  } else {
    result = original(target, targetRectangle, source, sourceRectangle, flags, effects);
  }
  if (SUCCEEDED(result)) afterBlit(target, facts, upload, source);
  return result;
}

HRESULT handleBltFast(BltFastMethod original, IDirectDrawSurface* target, DWORD x, DWORD y,
                      IDirectDrawSurface* source, RECT* sourceRectangle, DWORD flags) noexcept {
  SurfaceFacts facts;
  if (!textureState().surfaces.find(target, facts)) {
    return original(target, x, y, source, sourceRectangle, flags);
  }
  Upload upload = Upload::none;
  if (facts.enlarged && x == 0 && y == 0) upload = uploadFrom(source, sourceRectangle);
  HRESULT result;
  if (upload == Upload::enlarged) {
    RECT whole{0, 0, kTextureSide, kTextureSide};
    result = original(target, 0, 0, source, &whole, flags);
  } else {
    result = original(target, x, y, source, sourceRectangle, flags);
  }
  if (SUCCEEDED(result)) afterBlit(target, facts, upload, source);
  return result;
}

// The module's own calls of these methods, made from inside a handler, go straight through.
HRESULT TEXLIFT_METHOD onCreateSurface(IDirectDraw* directDraw, DDSURFACEDESC* description,
                                       IDirectDrawSurface** surface, IUnknown* outer) noexcept {
  const platform::Outermost outermost;
  if (!outermost) return createSurfaceTrampoline(directDraw, description, surface, outer);
  const HRESULT result =
      handleCreateSurface(createSurfaceTrampoline, directDraw, description, surface, outer);
  if (SUCCEEDED(result) && surface != nullptr && *surface != nullptr &&
      learnSurfaceMethods != nullptr) {
    learnSurfaceMethods(*surface);
  }
  return result;
}

HRESULT TEXLIFT_METHOD onLock(IDirectDrawSurface* surface, RECT* rectangle,
                              DDSURFACEDESC* description, DWORD flags, HANDLE event) noexcept {
  const platform::Outermost outermost;
  if (!outermost) return lockTrampoline(surface, rectangle, description, flags, event);
  return handleLock(lockTrampoline, surface, rectangle, description, flags, event);
}

HRESULT TEXLIFT_METHOD onUnlock(IDirectDrawSurface* surface, void* rectangle) noexcept {
  const platform::Outermost outermost;
  if (!outermost) return unlockTrampoline(surface, rectangle);
  return handleUnlock(unlockTrampoline, surface, rectangle);
}
