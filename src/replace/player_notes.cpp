#include "replace/player_notes.h"

#include <atomic>

#include "log/texlift_log.h"

namespace {

std::atomic<int> leftAtOwnSize{0};

}  // namespace

void noteLeftAtOwnSize() noexcept {
  const int count = leftAtOwnSize.fetch_add(1, std::memory_order_relaxed) + 1;
  // A power of two has a single bit set: 4 & 3 is 0 and logs, 6 & 5 is 4 and stays silent.
  if ((count & (count - 1)) == 0) {
    logEvent("%d %s left at the game's own size so far, to keep room in the address space for "
             "the game's own work", count, count == 1 ? "texture" : "textures");
  }
}

void noteLeftAtOwnSizeInAll() noexcept {
  const int count = leftAtOwnSize.load(std::memory_order_relaxed);
  if (count > 0) logEvent("in all, %d textures were left at the game's own size", count);
}

int leftAtOwnSizeSoFar() noexcept { return leftAtOwnSize.load(std::memory_order_relaxed); }

void noteUnreadableLevels(const PixelMasks& masks) noexcept {
  logEvent("a mipmap chain of %u-bit pixels (masks %x %x %x %x) cannot be averaged: its "
           "smaller levels stay as the game draws them",
           static_cast<unsigned>(masks.bits), static_cast<unsigned>(masks.red),
           static_cast<unsigned>(masks.green), static_cast<unsigned>(masks.blue),
           static_cast<unsigned>(masks.alpha));
}
