#include <sched.h>

#include "platform/threads.h"

namespace platform {
namespace {
thread_local bool flag = false;
}

void yieldThread() noexcept { sched_yield(); }

bool threadFlag() noexcept { return flag; }
void setThreadFlag(bool value) noexcept { flag = value; }

}  // namespace platform
