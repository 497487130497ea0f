#include "replace/texture_state.h"

#include <new>

#include "log/texlift_log.h"
#include "platform/fatal_stop.h"
#include "platform/files.h"
#include "platform/loader.h"
#include "platform/texlift_names.h"
#include "replace/catalogue_notes.h"
#include "replace/dump_log.h"
#include "replace/module_build.h"
#include "replace/fingerprint.h"
#include "replace/player_notes.h"
#include "replace/texture_file.h"

namespace {

constexpr char kCataloguePath[] = "textures\\config.cfg";

constexpr char kNoCatalogueMessage[] = "Failed to load texture config";

// Under Wine a thread costs the game's start 10 to 20 ms, about what indexing half a million
// entries takes; a smaller index costs the first lookup less than the thread would.
constexpr std::size_t kEntriesWorthAThread = 500000;

// Why the catalogue did not load, in the player's terms; a pack unpacked into a folder of
// its own inside textures\ is the usual cause.
void logMissingCatalogue() {
  const char* const stop = kNoCatalogueMessage;
  switch (platform::fileKind(kCataloguePath)) {
    case platform::FileKind::missing: break;
    case platform::FileKind::directory:
      return logEvent(TEXLIFT_STOP "\"%s\": %s is a folder, not a file", stop, kCataloguePath);
    case platform::FileKind::device:
      return logEvent(TEXLIFT_STOP "\"%s\": %s names a device, not a file", stop, kCataloguePath);
    case platform::FileKind::unreadable:
      return logEvent(TEXLIFT_STOP "\"%s\": %s cannot be read", stop, kCataloguePath);
    case platform::FileKind::regular:
      return logEvent(TEXLIFT_STOP "\"%s\": %s could not be read whole (out of memory)", stop,
                      kCataloguePath);
  }
  if (platform::fileKind("textures") != platform::FileKind::directory) {
    return logEvent(TEXLIFT_STOP "\"%s\": %s is missing: there is no textures folder here", stop,
                    kCataloguePath);
  }
  char deeper[260];
  if (platform::findOneFolderDown("textures", "config.cfg", deeper, sizeof deeper)) {
    return logEvent(TEXLIFT_STOP "\"%s\": %s is missing, but %s is there, one folder too deep: "
                    "move that folder's files into textures\\ itself",
                    stop, kCataloguePath, LogName(deeper).text());
  }
  logEvent(TEXLIFT_STOP "\"%s\": %s is missing", stop, kCataloguePath);
}

}  // namespace

TextureState::TextureState() {
  if (!platform::firstTexliftInProcess()) {
    // The launcher's --dump and a game that loads texlift.dll itself, say: two modules
    // would each handle every texture.
    logEvent("%s: another texlift module is already in the game; this one stands aside",
             kModuleBuild.name);
    return;
  }
  logEvent("%s", kModuleBuild.described);
  startDumpSession();
  CatalogueFindings findings(kMostCatalogueNotes);
  if (!catalogue.load(kCataloguePath, &findings)) {
    if (kModuleBuild.catalogueOptional) {
      logEvent("catalogue %s: not there, so every texture is uncatalogued", kCataloguePath);
      return;
    }
    try {
      logMissingCatalogue();
    } catch (const std::bad_alloc&) {
      // The host's file calls build strings; the stop must still come.
      logEvent(TEXLIFT_STOP "\"%s\": out of memory", kNoCatalogueMessage);
    }
    fatalStop(kNoCatalogueMessage);
  }
  logEvent("catalogue %s read, entries: %zu", kCataloguePath, catalogue.size());
  logCatalogueNotes(kCataloguePath, findings);
  // The game's start waits for neither: a large index is built on a thread of its own, and
  // a small one, or one whose thread did not start, by the first lookup.
  if (catalogue.size() >= kEntriesWorthAThread) {
    catalogueIndexer.start([](void* read) { static_cast<TextureCatalogue*>(read)->buildIndex(); },
                           &catalogue);
  }
}

TextureState::~TextureState() { sayAtGameEnd(); }

void TextureState::sayAtGameEnd() noexcept {
  outcomes.sayTotals(true);
  noteLeftAtOwnSizeInAll();
}

std::uint32_t TextureState::textureFingerprint(const void* words,
                                               std::int32_t byteCount) noexcept {
  return ::textureFingerprint(words, byteCount);
}

bool TextureState::loadReplacementTexture(const char* path, void* pixels,
                                          bool* whole) noexcept {
  return ::loadReplacementTexture(path, pixels, whole);
}
