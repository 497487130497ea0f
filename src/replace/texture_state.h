#pragma once
#include <atomic>
#include <cstdint>

#include "catalogue/live_catalogue.h"
#include "catalogue/texture_catalogue.h"
#include "platform/threads.h"
#include "replace/address_reserve.h"
#include "replace/game_views.h"
#include "replace/lock_registry.h"
#include "replace/pack_keys.h"
#include "replace/pack_watch.h"
#include "replace/pack_warmer.h"
#include "replace/texture_outcomes.h"

// Everything of the module that outlives one call. The module's one is never destroyed; a
// test's goes member by member in reverse: the background thread first, the lock registry
// last, whose records are dropped without a call to DirectDraw.
class TextureState {
 public:
  // Reads textures\config.cfg; when it cannot be opened, takes the fatal stop.
  TextureState();
  // Tells the log, last, what became of the textures in all, and how many stayed at the
  // game's own size: at a test's end; the module says it from its termination handler.
  ~TextureState();
  void sayAtGameEnd() noexcept;
  TextureState(const TextureState&) = delete;
  TextureState& operator=(const TextureState&) = delete;

  static std::uint32_t textureFingerprint(const void* words, std::int32_t byteCount) noexcept;
  // False, the surface untouched, when the file does not open.
  static bool loadReplacementTexture(const char* path, void* pixels,
                                     bool* whole = nullptr) noexcept;

  LockRegistry lockRegistry;
  TextureCatalogue catalogue;
  // Builds a large catalogue's index while the game starts; gone before the catalogue.
  platform::BackgroundThread catalogueIndexer;
  // What the game's lookups see: the catalogue above, until the pack is read again.
  LiveCatalogue lookups{catalogue};
  PackWatch packWatch;
  PackKeys packKeys;
  // Every texture made as the game's own picture stretched, whatever the catalogue says.
  std::atomic<bool> showingGameOwn{false};
  // The game's own picture of each surface the module made larger.
  GameViews views;
  AddressReserve addressReserve;
  TextureOutcomes outcomes;
  // The background thread, started once the first texture is made; gone before the catalogue.
  PackWarmer packWarmer;
};

// The one instance: the module's global object, built before its interceptions exist.
TextureState& textureState();
