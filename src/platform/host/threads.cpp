#include <time.h>

#include <new>
#include <thread>

#include "platform/threads.h"

namespace platform {
namespace {
thread_local bool flag = false;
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
  // Both fields are stored before the thread exists, because run reads them from it.
  work_ = work;
  context_ = context;
  try {
    thread_ = new std::thread(run, this);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::uint32_t milliseconds() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

bool threadFlag() noexcept { return flag; }
void setThreadFlag(bool value) noexcept { flag = value; }

}  // namespace platform
