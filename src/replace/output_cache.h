#pragma once
// The fingerprints of what the module made of a key, found once and kept: a texture made
// again from the same key needs no pass over what was made. A fixed table, so the memory
// stays put however many keys a game shows; a key pushed out is found again.
#include <cstdint>

#include "platform/threads.h"

struct MadePrints {
  std::uint32_t all;
  std::uint32_t outside;
};

class OutputCache {
 public:
  bool find(std::uint32_t key, MadePrints& prints) const noexcept;
  void keep(std::uint32_t key, const MadePrints& prints) noexcept;

 private:
  static constexpr int kSlots = 4096;
  struct Slot {
    bool used;
    std::uint32_t key;
    MadePrints prints;
  };
  static int slotOf(std::uint32_t key) { return static_cast<int>((key * 2654435761u) >> 20); }

  mutable platform::SpinLock guard_;
  Slot slots_[kSlots] = {};
};
