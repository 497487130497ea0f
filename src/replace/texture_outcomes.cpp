#include "replace/texture_outcomes.h"

#include <cstdio>
#include <new>

#include "log/texlift_log.h"
#include "platform/files.h"
#include "replace/fingerprint.h"
#include "replace/player_notes.h"

namespace {

const char* whyNotLoaded(const char* path) {
  platform::FileKind kind;
  try {
    kind = platform::fileKind(path);
  } catch (const std::bad_alloc&) {
    // The host's file calls build strings; a load that failed for memory lands here.
    return "did not load (out of memory)";
  }
  switch (kind) {
    case platform::FileKind::missing: return "is missing";
    case platform::FileKind::directory: return "is a folder";
    case platform::FileKind::device: return "names a device";
    case platform::FileKind::unreadable: return "cannot be read";
    case platform::FileKind::regular: break;
  }
  return "did not load (out of memory)";
}

}  // namespace

TextureOutcomes::TextureOutcomes(Clock clock) noexcept
    : clock_(clock), lastTotals_(clock(nullptr)) {}

bool TextureOutcomes::firstMeeting(std::uint32_t key) noexcept {
  if (key == 0) return !zeroMet_.exchange(true, std::memory_order_relaxed);
  const bool room = kept_.load(std::memory_order_relaxed) < kMostKept;
  std::uint32_t at = (key * 0x9E3779B1u) >> 19;
  for (int probe = 0; probe < kSlots; ++probe, at = (at + 1) % kSlots) {
    std::uint32_t held = slots_[at].load(std::memory_order_relaxed);
    if (held == key) return false;
    if (held != 0) continue;
    if (!room) {
      full_.store(true, std::memory_order_relaxed);
      return false;
    }
    if (slots_[at].compare_exchange_strong(held, key, std::memory_order_relaxed)) {
      kept_.fetch_add(1, std::memory_order_relaxed);
      return true;
    }
    if (held == key) return false;
  }
  return true;
}

void TextureOutcomes::note(std::uint32_t key, TextureOutcome outcome, const char* fileName,
                           const char* path) noexcept {
  if (!firstMeeting(key)) return;
  byOutcome_[static_cast<int>(outcome)].fetch_add(1, std::memory_order_relaxed);
  const int met = met_.fetch_add(1, std::memory_order_relaxed) + 1;
  if (met <= kMostNamed) {
    char text[kKeyTextSize];
    writeKeyText(key, text);
    switch (outcome) {
      case TextureOutcome::replaced:
        logCounted("%s replaced by %s", text, LogName(fileName).text());
        break;
      case TextureOutcome::kept:
        if (path == nullptr) {
          logCounted("%s kept: the name %s is too long for a path", text,
                     LogName(fileName).text());
        } else {
          logCounted("%s kept: %s %s", text, LogName(path).text(), whyNotLoaded(path));
        }
        break;
      case TextureOutcome::stretched:
      case TextureOutcome::dumped: logCounted("%s stretched: not catalogued", text); break;
    }
  } else if (met == kMostNamed + 1) {
    logCounted("more than %d textures: the rest are not named, only counted in the totals",
               kMostNamed);
  }
  // Totals change only here, so here is where they are said when due.
  const std::time_t now = clock_(nullptr);
  std::time_t last = lastTotals_.load(std::memory_order_relaxed);
  if (now - last >= kTotalsEvery &&
      lastTotals_.compare_exchange_strong(last, now, std::memory_order_relaxed)) {
    sayTotals(false);
  }
}

void TextureOutcomes::sayTotals(bool inAll) noexcept {
  const auto count = [this](TextureOutcome outcome) {
    return byOutcome_[static_cast<int>(outcome)].load(std::memory_order_relaxed);
  };
  const int met = met_.load(std::memory_order_relaxed);
  const int leftOut = met > kMostNamed ? met - kMostNamed : 0;
  char beyond[64] = "";
  if (leftOut > 0) std::snprintf(beyond, sizeof beyond, "; %d of them not named above", leftOut);
  logCounted("textures %s%s: %d replaced, %d kept, %d stretched, %d left at the game's own size "
             "for memory%s",
             inAll ? "in all" : "so far",
             full_.load(std::memory_order_relaxed) ? " (at least)" : "", count(TextureOutcome::replaced),
             count(TextureOutcome::kept),
             count(TextureOutcome::stretched) + count(TextureOutcome::dumped), leftAtOwnSizeSoFar(),
             beyond);
}
