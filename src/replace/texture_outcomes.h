#pragma once
// What texlift.log tells of every texture: a line the first time a key is met, what became
// of it, and the totals by outcome, every 5 minutes while they change and once at the end.
// The keys met are kept in a fixed table the game's threads fill without a lock: a key met
// again costs a probe or two and writes nothing.
#include <atomic>
#include <cstdint>
#include <ctime>

#include "replace/dump_log.h"

class TextureOutcomes {
 public:
  using Clock = std::time_t (*)(std::time_t*);
  explicit TextureOutcomes(Clock clock = std::time) noexcept;

  // A texture made from the picture of that key. For a replaced or kept one, fileName is
  // the catalogue's name for it, and path the file it tried, null when the name made none.
  void note(std::uint32_t key, TextureOutcome outcome, const char* fileName = nullptr,
            const char* path = nullptr) noexcept;
  // The totals so far, "in all" at the end.
  void sayTotals(bool inAll) noexcept;

  static constexpr int kMostNamed = 2000;
  // The table is three quarters full at most, so that a probe stays short; keys past that
  // go uncounted, and the totals say they are a floor.
  static constexpr int kSlots = 8192;
  static constexpr int kMostKept = kSlots * 3 / 4;

 private:
  static constexpr std::time_t kTotalsEvery = 5 * 60;

  bool firstMeeting(std::uint32_t key) noexcept;

  Clock clock_;
  std::atomic<std::time_t> lastTotals_;
  std::atomic<int> kept_{0};
  std::atomic<int> met_{0};
  std::atomic<int> byOutcome_[4]{};
  std::atomic<bool> full_{false};
  std::atomic<bool> zeroMet_{false};  // 0 marks an empty slot
  std::atomic<std::uint32_t> slots_[kSlots]{};
};
