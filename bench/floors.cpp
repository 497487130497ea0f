#include "floors.h"

#include <algorithm>
#include <chrono>

#include "replace/fingerprint_step.h"

namespace {

// 32 adds a block, each waiting for the one before; the loop's own count runs beside them.
std::uint32_t dependentAdds(std::uint32_t x, std::int32_t blocks) {
  asm volatile(
      "1:\n\t"
      ".rept 32\n\t"
      "add $1, %[x]\n\t"
      ".endr\n\t"
      "dec %[n]\n\t"
      "jnz 1b"
      : [x] "+r"(x), [n] "+r"(blocks)
      :
      : "cc");
  return x;
}

}  // namespace

double secondsPerCycle() {
  using Clock = std::chrono::steady_clock;
  constexpr std::int32_t kBlocks = 1 << 15;  // a million adds, about 0.3 ms
  double best = 1e9;
  for (int run = 0; run < 7; ++run) {
    const auto start = Clock::now();
    dependentAdds(static_cast<std::uint32_t>(run), kBlocks);
    best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
  }
  return best / (32.0 * kBlocks);
}

std::uint32_t registerChain(std::uint32_t h, std::uint32_t w, std::int32_t steps) {
  // Four steps a turn, as the fingerprint's main loop takes them.
  if (steps <= 0 || steps % 4 != 0) return h;
  std::uintptr_t at = 0;
  const std::uintptr_t end = 4 * static_cast<std::uintptr_t>(steps);
  std::uint32_t a, b;
  asm volatile("1:\n\t" TEXLIFT_FINGERPRINT_STEP("%[w]") TEXLIFT_FINGERPRINT_STEP("%[w]")
               TEXLIFT_FINGERPRINT_STEP("%[w]") TEXLIFT_FINGERPRINT_STEP("%[w]")
               "add $16, %[at]\n\t"
               "cmp %[end], %[at]\n\t"
               "jne 1b"
               : [h] "+r"(h), [at] "+r"(at), [a] "=&r"(a), [b] "=&r"(b)
               : [w] "r"(w), [end] "r"(end)
               : "cc");
  return h;
}
