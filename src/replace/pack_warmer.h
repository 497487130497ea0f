#pragma once
// texlift's one background thread of its own, started once the game's first texture is made,
// so that the game's start pays for no thread and that texture reads its file alone: in
// catalogue order it converts each PNG entry's picture into the picture cache, in the format
// of that first texture, and reads each file the game will read (a bitmap, a cached picture)
// once through a small buffer, so that the system's file cache holds the pack before the game
// asks for it. What it reads ahead stays within half the memory the machine has free then.
#include <atomic>
#include <cstdint>

#include "platform/threads.h"
#include "replace/mip_levels.h"

class TextureCatalogue;

class PackWarmer {
 public:
  PackWarmer() = default;
  // Stops the thread at its next file and waits for it, and says in the log what it did,
  // unless that is said already.
  ~PackWarmer();
  PackWarmer(const PackWarmer&) = delete;
  PackWarmer& operator=(const PackWarmer&) = delete;

  // What the thread did, or how far it came, for the log at the game's end, when the system
  // has stopped it wherever it was.
  void sayAtEnd() const noexcept;

  // After each texture the game makes: the first starts the thread over the catalogue, for
  // pictures of masks; a later one, once the thread is done, says in the log what it did.
  // The thread never writes the log itself: the system may stop it anywhere at the end.
  void textureMade(const TextureCatalogue& catalogue, const PixelMasks& masks) noexcept {
    if (state_.load(std::memory_order_acquire) >= kToldOrIdle) return;
    slowTextureMade(catalogue, masks);
  }

  // Before the catalogue the thread walks goes (the pack read again): the thread stopped at
  // its next file and waited for; resume lets the next texture start it over the new one.
  void pause() noexcept;
  void resume() noexcept;

  // What the thread did, once done (for the tests).
  struct Totals {
    std::uint32_t converted, cached, failed;
    std::uint64_t readAhead;
    bool unwritable;
  };
  bool done(Totals& totals) const noexcept;

 private:
  static void run(void* self) noexcept;
  void slowTextureMade(const TextureCatalogue& catalogue, const PixelMasks& masks) noexcept;
  // One catalogue entry's file: its picture cached, then read ahead.
  void warm(const char* fileName, bool pictures, std::uint64_t& budget) noexcept;
  void readAhead(const char* path, std::uint64_t& budget) noexcept;
  void sayTotals() const noexcept;

  enum : int { kNotStarted, kRunning, kDone, kToldOrIdle, kPaused };
  std::atomic<int> state_{kNotStarted};
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> entriesDone_{0};
  const TextureCatalogue* catalogue_ = nullptr;
  PixelMasks masks_{};
  Totals totals_{};
  platform::BackgroundThread thread_;
  // Held while the thread is started and while it is stopped for a pause, so that a pause
  // never misses a thread being started.
  platform::SpinLock starting_;
};
