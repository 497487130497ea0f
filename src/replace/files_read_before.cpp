#include "replace/files_read_before.h"

#include <atomic>
#include <cstdint>

#include "log/texlift_log.h"

namespace {

constexpr std::uint32_t kSlots = 4096;  // a power of two
constexpr int kProbes = 16;
std::atomic<std::uint32_t> names[kSlots];

// FNV-1a of the path, never 0, which marks a free slot.
std::uint32_t nameOf(const char* path) {
  std::uint32_t h = 2166136261u;
  for (const char* c = path; *c != '\0'; ++c) h = (h ^ static_cast<unsigned char>(*c)) * 16777619u;
  return h == 0 ? 1 : h;
}

}  // namespace

void noteReadWhole(const char* path) noexcept {
  const std::uint32_t name = nameOf(path);
  for (int probe = 0; probe < kProbes; ++probe) {
    std::atomic<std::uint32_t>& slot = names[(name + probe) & (kSlots - 1)];
    std::uint32_t held = slot.load(std::memory_order_relaxed);
    if (held == name) return;
    if (held == 0 && (slot.compare_exchange_strong(held, name) || held == name)) return;
  }
}

bool readWholeBefore(const char* path) noexcept {
  const std::uint32_t name = nameOf(path);
  for (int probe = 0; probe < kProbes; ++probe) {
    const std::uint32_t held = names[(name + probe) & (kSlots - 1)].load(std::memory_order_relaxed);
    if (held == name) return true;
    if (held == 0) return false;
  }
  return false;
}

void logWrongNow(const char* path, const char* what) noexcept {
  logEvent("texture file %s is %s now, though it was read whole before: written anew while the "
           "game runs, it does not stop the game, and the texture keeps the picture it shows",
           path, what);
}
