#include "replace/pack_reload.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "log/texlift_log.h"
#include "platform/directdraw.h"
#include "platform/files.h"
#include "platform/pack_watch.h"
#include "replace/fingerprint.h"
#include "replace/make_texture.h"
#include "replace/module_build.h"
#include "replace/picture_file.h"
#include "replace/texture_file.h"
#include "replace/texture_from_view.h"
#include "replace/texture_state.h"

namespace {

constexpr char kCataloguePath[] = "textures\\config.cfg";
// The keys are looked at often enough that a press is never missed; the folder a few times
// a second, as the author waits for a change to show.
constexpr std::uint32_t kKeysEvery = 50;
constexpr std::uint32_t kFolderEvery = 200;
// Textures named one by one in the log at each read; the rest are counted.
constexpr int kMostNamed = 20;

std::atomic<std::uint32_t> lastLook{0};
std::atomic<bool> looking{false};
// Only the thread that holds looking touches these.
std::uint32_t lastFolderLook = 0;
unsigned readings = 0;
bool readPending = false;

// The surfaces held as worked on while the pack is read, let go on every way out.
struct HeldTextures {
  std::vector<std::shared_ptr<GameView>> views;
  ~HeldTextures() {
    for (const auto& view : views) --view->working;
  }
};

void logUnread() {
  const char* why = "could not be read now (another program may hold it open)";
  switch (platform::fileKind(kCataloguePath)) {
    case platform::FileKind::missing: why = "is missing"; break;
    case platform::FileKind::directory: why = "is a folder, not a file"; break;
    case platform::FileKind::device: why = "names a device, not a file"; break;
    case platform::FileKind::unreadable: why = "cannot be read"; break;
    case platform::FileKind::regular: break;
  }
  logEvent("pack not read again: %s %s; the catalogue read before stays, and texlift tries "
           "again a few times a second",
           kCataloguePath, why);
}

// The key of the game's picture now; false when the view does not lock.
bool keyNow(GameView& view, std::uint32_t& key) {
  platform::SurfaceDescription description(view.descriptionSize);
  if (!SUCCEEDED(platform::surfaceLock(view.view[kMadeVersion], description.get(),
                                   DDLOCK_READONLY | DDLOCK_WAIT))) {
    return false;
  }
  const DDSURFACEDESC& d = *description.get();
  const bool usable = d.lpSurface != nullptr && d.dwWidth >= view.side && d.dwHeight >= view.side;
  if (usable) {
    key = keyOfPicture({d.lpSurface, d.lPitch, static_cast<int>(view.side), view.bytesPerPixel});
  }
  platform::surfaceUnlock(view.view[kMadeVersion]);
  return usable;
}

// A file being written may be short, or not yet have its header: the texture keeps its last
// picture rather than meet the stop a wrong file gives at the game's start. A missing file
// is the road the texture takes anyway.
// A PNG is whole once its header says 1024x1024 and its last chunk, IEND, is written.
bool wholePicture(std::FILE* file, const char* path, const char* key) {
  static const unsigned char kStart[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                         'I',  'H', 'D', 'R', 0,    0,    4,    0,    0, 0, 4, 0};
  static const unsigned char kEnd[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  unsigned char start[sizeof kStart];
  unsigned char end[sizeof kEnd];
  const bool startFits = std::fread(start, 1, sizeof start, file) == sizeof start &&
                         std::memcmp(start, kStart, sizeof start) == 0;
  const bool endFits = std::fseek(file, -static_cast<long>(sizeof end), SEEK_END) == 0 &&
                       std::fread(end, 1, sizeof end, file) == sizeof end &&
                       std::memcmp(end, kEnd, sizeof end) == 0;
  if (startFits && endFits) return true;
  logEvent("texture %s: %s is not a whole PNG of 1024x1024 now (%s); the texture keeps its last "
           "picture until the file is whole",
           key, path, startFits ? "no IEND chunk at its end" : "its header is not of 1024x1024");
  return false;
}

bool wholeFile(const char* path, const char* key) {
  const platform::File file(platform::openFile(path, "rb"));
  if (!file) return platform::fileKind(path) == platform::FileKind::missing;
  if (namesPicture(path)) return wholePicture(file.get(), path, key);
  unsigned char header[kTextureHeaderBytes];
  const std::size_t read = std::fread(header, 1, sizeof header, file.get());
  const bool headerFits = checkTextureHeader(header, read).fault == TextureHeaderFault::none;
  platform::FileStamp stamp{};
  platform::fileStamp(path, stamp);
  if (headerFits && stamp.size >= kTextureFileBytes) return true;
  logEvent("texture %s: %s is not a whole texture file now (%llu of %zu bytes%s); the texture "
           "keeps its last picture until the file is whole",
           key, path, static_cast<unsigned long long>(stamp.size), kTextureFileBytes,
           headerFits ? "" : ", its header not that of a 1024x1024 16-bit bitmap");
  return false;
}

// The texture is made from the game's picture again, whatever it was last made from.
void makeAgain(GameView& view) {
  view.madeFrom.store(0);
  if (view.open.load() != 0) {
    // The game has it locked: its last unlock makes it.
    view.drawn.store(true);
    return;
  }
  remakeTexture(view);
}

}  // namespace

void lookAtThePack() noexcept {
  const std::uint32_t now = platform::ticks();
  if (now - lastLook.load(std::memory_order_relaxed) < kKeysEvery) return;
  // One thread looks; the others go on with their call.
  if (looking.exchange(true, std::memory_order_acquire)) return;
  lastLook.store(now, std::memory_order_relaxed);
  TextureState& state = textureState();
  switch (state.packKeys.look()) {
    case PackKey::compare: toggleGameOwn(); break;
    case PackKey::reload: readThePackAgain(true); break;
    case PackKey::none: break;
  }
  // The dump build writes into textures\dump itself: only its key reads the pack again.
  if (!kModuleBuild.catalogueOptional && now - lastFolderLook >= kFolderEvery) {
    lastFolderLook = now;
    const bool changed = state.packWatch.changed();
    if (changed || readPending) readThePackAgain(false, changed);
  }
  looking.store(false, std::memory_order_release);
}

void readThePackAgain(bool byHand, bool folderChanged) noexcept {
  TextureState& state = textureState();
  const unsigned reading = ++readings;
  std::unique_ptr<TextureCatalogue> fresh(new (std::nothrow) TextureCatalogue);
  const bool read = fresh != nullptr && fresh->load(kCataloguePath);
  readPending = !read;
  // The game's thread waits for it here either way; the lookups after the swap need not.
  if (read) fresh->buildIndex();
  if (!read) {
    logUnread();
    // Tried again with nothing new written: the textures stay as they are.
    if (!byHand && !folderChanged) return;
  }
  const TextureCatalogue& old = state.lookups.now();
  const TextureCatalogue& next = read ? *fresh : old;
  HeldTextures held{state.views.holdTextures()};
  std::vector<GameView*> again;
  try {
    again.reserve(held.views.size());
  } catch (const std::bad_alloc&) {
    readPending = true;  // tried again at the next look
    return;
  }
  int named = 0;
  for (const auto& view : held.views) {
    std::uint32_t key;
    if (view->open.load() != 0) {
      // Its picture cannot be read while the game has it: its unlock makes it anew.
      again.push_back(view.get());
      continue;
    }
    if (!keyNow(*view, key)) continue;
    char text[kKeyTextSize];
    writeKeyText(key, text);
    const char* oldName = old.fileFor(text);
    const char* newName = next.fileFor(text);
    char path[kPathSize] = {};
    const bool hasPath = newName != nullptr && replacementPath(newName, path);
    const bool fileChanged = hasPath && state.packWatch.fileChanged(path, reading);
    if (!textureToRemake(oldName != nullptr ? oldName : "", newName != nullptr ? newName : "",
                         byHand, fileChanged)) {
      continue;
    }
    if (hasPath && !wholeFile(path, text)) continue;
    again.push_back(view.get());
    if (named++ < kMostNamed) {
      logEvent("read %u: texture %s made again from %s", reading, text,
               newName != nullptr ? newName : "the game's own picture (no longer catalogued)");
    }
  }
  if (read) {
    // The background thread may be walking the catalogue now: out of it before it goes.
    state.packWarmer.pause();
    state.lookups.replace(std::move(fresh));
    state.packWarmer.resume();
  }
  for (GameView* view : again) makeAgain(*view);
  logEvent("read %u: pack read again %s: %s%s, entries: %zu; textures made again: %zu", reading,
           byHand ? "by hand" : "as textures\\ changed", kCataloguePath,
           read ? " read" : " kept as it was", state.lookups.now().size(), again.size());
}

void toggleGameOwn() noexcept {
  TextureState& state = textureState();
  const bool gameOwn = !state.showingGameOwn.load();
  state.showingGameOwn.store(gameOwn);
  static unsigned presses = 0;
  ++presses;
  HeldTextures held{state.views.holdTextures()};
  int made = 0;
  for (const auto& view : held.views) {
    // An uncatalogued texture is the game's own stretched either way.
    std::uint32_t key;
    char text[kKeyTextSize];
    if (view->open.load() == 0) {
      if (!keyNow(*view, key)) continue;
      writeKeyText(key, text);
      if (state.lookups.now().fileFor(text) == nullptr) continue;
    }
    makeAgain(*view);
    ++made;
  }
  logEvent("%s pressed (%u): showing %s; textures made again: %d", kCompareKeyName, presses,
           gameOwn ? "the game's own textures, stretched" : "the pack's textures again", made);
}
