#pragma once
// Whether a pointer may be among those a map holds, told without its guard: a count of the
// pointers held for each of 65,536 slots that pointers hash to. Zero means certainly not, so
// that a surface the module does not know costs its lock one read; a count that reaches its
// top stays there, and its slot then only ever says "maybe". The map's guard keeps changes
// in order; a pointer is counted before the game can be handed it.
#include <atomic>
#include <cstdint>

class PointerFilter {
 public:
  bool mayHold(const void* pointer) const noexcept {
    return counts_[slotOf(pointer)].load(std::memory_order_acquire) != 0;
  }
  void added(const void* pointer) noexcept {
    std::atomic<std::uint8_t>& count = counts_[slotOf(pointer)];
    const std::uint8_t now = count.load(std::memory_order_relaxed);
    if (now != kTop) count.store(static_cast<std::uint8_t>(now + 1), std::memory_order_release);
  }
  void removed(const void* pointer) noexcept {
    std::atomic<std::uint8_t>& count = counts_[slotOf(pointer)];
    const std::uint8_t now = count.load(std::memory_order_relaxed);
    if (now != kTop) count.store(static_cast<std::uint8_t>(now - 1), std::memory_order_release);
  }

 private:
  static constexpr int kSlotBits = 16;
  static constexpr std::uint8_t kTop = 0xFF;
  static std::uint32_t slotOf(const void* pointer) noexcept {
    const auto bits = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
    return (bits * 0x9E3779B1u) >> (32 - kSlotBits);
  }
  std::atomic<std::uint8_t> counts_[1 << kSlotBits] = {};
};
