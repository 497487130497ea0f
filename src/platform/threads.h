#pragma once
// What the module needs of threads: games call DirectDraw from more than one. A wait of
// unknown length backs off with the interception kit's giveWay, the one back-off.
#include <atomic>
#include <cstdint>

#include "intercept/intercept.h"

namespace platform {

// Work that the starting thread need not wait for, on a thread of its own. Under Windows
// nothing waits for that thread: at the process's end the system stops it, wherever it is,
// before the module's objects go, so the work must hold no lock and obtain nothing. The
// host's tests wait for it when the object goes.
class BackgroundThread {
 public:
  BackgroundThread() = default;
  ~BackgroundThread();
  BackgroundThread(const BackgroundThread&) = delete;
  BackgroundThread& operator=(const BackgroundThread&) = delete;

  // False when no thread could be started: the work is then left undone. At most once.
  bool start(void (*work)(void*), void* context) noexcept;

  // Waits until the work has returned, or the thread is gone: at the process's end the
  // system has stopped it already, and the wait returns at once. Not from inside the
  // system's notifications while the thread may still run.
  void waitForEnd() noexcept;

  // What the new thread runs, given this object.
  static void run(void* self) noexcept {
    auto* thread = static_cast<BackgroundThread*>(self);
    thread->work_(thread->context_);
  }

 private:
  void (*work_)(void*) = nullptr;
  void* context_ = nullptr;
  void* thread_ = nullptr;  // the thread, to wait for
};

// A short lock for a few instructions' work, never held across a call into the game or
// DirectDraw. It needs no set-up, so it works from the module's first moment.
class SpinLock {
 public:
  void lock() noexcept {
    for (int tries = 0; held_.exchange(true, std::memory_order_acquire);) {
      while (held_.load(std::memory_order_relaxed)) intercept::giveWay(tries++);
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

// Milliseconds from some fixed moment, for the log's durations.
std::uint32_t milliseconds() noexcept;

// One flag of the calling thread's own, false on every thread until it sets it.
bool threadFlag() noexcept;
void setThreadFlag(bool value) noexcept;

}  // namespace platform
