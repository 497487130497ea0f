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

bool threadFlag() noexcept { return flag; }
void setThreadFlag(bool value) noexcept { flag = value; }

}  // namespace platform
