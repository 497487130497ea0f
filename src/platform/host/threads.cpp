#include <sched.h>
#include <time.h>

#include <atomic>
#include <new>
#include <thread>

#include "platform/host/host_controls.h"
#include "platform/threads.h"

namespace platform {
namespace {
thread_local bool flag = false;
std::atomic<long> waits{0};
}

void yieldThread() noexcept { sched_yield(); }

void giveWay(int) noexcept {
  waits.fetch_add(1, std::memory_order_relaxed);
  sched_yield();
}

BackgroundThread::~BackgroundThread() {
  if (auto* thread = static_cast<std::thread*>(thread_)) {
    thread->join();
    delete thread;
  }
}

void BackgroundThread::waitForEnd() noexcept {
  if (auto* thread = static_cast<std::thread*>(thread_)) {
    thread->join();
    delete thread;
    thread_ = nullptr;
  }
}

bool BackgroundThread::start(void (*work)(void*), void* context) noexcept {
  work_ = work;
  context_ = context;
  try {
    thread_ = new std::thread(run, this);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace host {
long givenWay() { return waits.load(std::memory_order_relaxed); }
}  // namespace host

std::uint32_t milliseconds() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

bool threadFlag() noexcept { return flag; }
void setThreadFlag(bool value) noexcept { flag = value; }

}  // namespace platform
