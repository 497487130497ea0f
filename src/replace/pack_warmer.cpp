#include "replace/pack_warmer.h"

#include <cstdio>

#include "catalogue/texture_catalogue.h"
#include "log/texlift_log.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "replace/picture_file.h"
#include "replace/replaced_picture.h"

namespace {

// The thread's one buffer: reading ahead needs the bytes to pass, not to stay.
constexpr std::size_t kReadAheadBytes = 64 * 1024;
constexpr char kTextureFolder[] = "textures\\";
constexpr int kPathBytes = 260;
unsigned char readAheadBuffer[kReadAheadBytes];

}  // namespace

PackWarmer::~PackWarmer() {
  stop_.store(true, std::memory_order_relaxed);
  // Before the catalogue goes: a test's state's; the module's is never destroyed.
  thread_.waitForEnd();
  sayAtEnd();
}

void PackWarmer::sayAtEnd() const noexcept {
  const int state = state_.load(std::memory_order_acquire);
  if (state == kNotStarted || state == kToldOrIdle) return;
  const std::size_t done = entriesDone_.load(std::memory_order_relaxed);
  if (state == kDone && done == catalogue_->size()) {
    sayTotals();
  } else {
    logEvent("background: stopped with the game after %zu of the catalogue's %zu entries", done,
             catalogue_->size());
  }
}

void PackWarmer::sayTotals() const noexcept {
  logEvent("background: picture cache filled, pictures converted %lu, there already %lu, "
           "not convertible %lu; %llu MiB of the pack read ahead",
           static_cast<unsigned long>(totals_.converted), static_cast<unsigned long>(totals_.cached),
           static_cast<unsigned long>(totals_.failed),
           static_cast<unsigned long long>(totals_.readAhead >> 20));
  if (totals_.unwritable) {
    logEvent("picture cache textures\\cache cannot be written: each start converts its "
             "pictures again");
  }
}

void PackWarmer::slowTextureMade(const TextureCatalogue& catalogue,
                                 const PixelMasks& masks) noexcept {
  int expected = kNotStarted;
  {
    const platform::SpinGuard held(starting_);
    if (state_.compare_exchange_strong(expected, kRunning, std::memory_order_acq_rel)) {
      catalogue_ = &catalogue;
      masks_ = masks;
      if (!thread_.start(run, this)) state_.store(kToldOrIdle, std::memory_order_release);
      return;
    }
  }
  expected = kDone;
  if (state_.compare_exchange_strong(expected, kToldOrIdle, std::memory_order_acq_rel)) {
    sayTotals();
  }
}

void PackWarmer::pause() noexcept {
  const platform::SpinGuard held(starting_);
  const int was = state_.exchange(kPaused, std::memory_order_acq_rel);
  if (was != kNotStarted) {
    stop_.store(true, std::memory_order_relaxed);
    thread_.waitForEnd();
    stop_.store(false, std::memory_order_relaxed);
  }
  // The thread's own last word may have been kDone: the pause holds until resume.
  state_.store(kPaused, std::memory_order_release);
}

void PackWarmer::resume() noexcept {
  const platform::SpinGuard held(starting_);
  entriesDone_.store(0, std::memory_order_relaxed);
  state_.store(kNotStarted, std::memory_order_release);
}

bool PackWarmer::done(Totals& totals) const noexcept {
  if (state_.load(std::memory_order_acquire) < kDone) return false;
  totals = totals_;
  return true;
}

void PackWarmer::readAhead(const char* path, std::uint64_t& budget) noexcept {
  if (stop_.load(std::memory_order_relaxed)) return;
  const std::uint64_t read = platform::readThrough(path, readAheadBuffer, kReadAheadBytes, budget);
  budget -= read;
  totals_.readAhead += read;
}

void PackWarmer::warm(const char* fileName, bool pictures, std::uint64_t& budget) noexcept {
  char path[kPathBytes];
  const int length = std::snprintf(path, sizeof path, "%s%s", kTextureFolder, fileName);
  if (length < 0 || length >= kPathBytes) return;
  if (!namesPicture(fileName)) return readAhead(path, budget);
  if (!pictures) return;
  switch (cachePicture(path, masks_)) {
    case CacheFill::converted: ++totals_.converted; break;
    case CacheFill::there: ++totals_.cached; break;
    case CacheFill::failed: ++totals_.failed; return;
    case CacheFill::unwritable: totals_.unwritable = true; return;
  }
  char cached[kPathBytes];
  if (cachedFileOf(path, masks_, cached, sizeof cached)) readAhead(cached, budget);
}

void PackWarmer::run(void* self) noexcept {
  auto& warmer = *static_cast<PackWarmer*>(self);
  const TextureCatalogue& catalogue = *warmer.catalogue_;
  const DWORD bits = warmer.masks_.bits;
  const bool pictures = bits == 16 || bits == 24 || bits == 32;
  std::uint64_t budget = platform::availableMemory() / 2;
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    if (warmer.stop_.load(std::memory_order_relaxed)) break;
    warmer.warm(catalogue.entry(i).fileName, pictures, budget);
    warmer.entriesDone_.store(i + 1, std::memory_order_relaxed);
  }
  warmer.state_.store(kDone, std::memory_order_release);
}
