#pragma once
// What the module needs of threads: games call DirectDraw from more than one.
#include <atomic>

namespace platform {

// Gives the rest of the calling thread's time slice to others.
void yieldThread() noexcept;

// A short lock for a few instructions' work, never held across a call into the game or
// DirectDraw. It needs no set-up, so it works from the module's first moment.
class SpinLock {
 public:
  void lock() noexcept {
    while (held_.exchange(true, std::memory_order_acquire)) {
      while (held_.load(std::memory_order_relaxed)) yieldThread();
    }
  }
  void unlock() noexcept { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

class SpinGuard {
 public:
  explicit SpinGuard(SpinLock& lock) noexcept : lock_(lock) { lock_.lock(); }
  ~SpinGuard() { lock_.unlock(); }
  SpinGuard(const SpinGuard&) = delete;
  SpinGuard& operator=(const SpinGuard&) = delete;

 private:
  SpinLock& lock_;
};

// One flag of the calling thread's own, false on every thread until it sets it.
bool threadFlag() noexcept;
void setThreadFlag(bool value) noexcept;

}  // namespace platform
