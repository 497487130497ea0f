#include <windows.h>

#include "platform/threads.h"

namespace platform {
namespace {

// Explicit TLS: a module loaded after the process started gets no implicit TLS on older
// Windows. Allocated while the module is attached, before any interception exists.
const DWORD flagSlot = TlsAlloc();

DWORD WINAPI runBackground(void* thread) {
  BackgroundThread::run(thread);
  return 0;
}

}  // namespace

void yieldThread() noexcept { Sleep(0); }

void giveWay(int tries) noexcept { Sleep(tries < 16 ? 0 : 1); }

BackgroundThread::~BackgroundThread() {
  if (thread_ != nullptr) CloseHandle(thread_);
}

bool BackgroundThread::start(void (*work)(void*), void* context) noexcept {
  work_ = work;
  context_ = context;
  // The work needs little stack; a game's address space is better left to its textures.
  const HANDLE thread = CreateThread(nullptr, 64 * 1024, runBackground, this,
                                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) return false;
  thread_ = thread;
  return true;
}

void BackgroundThread::waitForEnd() noexcept {
  if (thread_ == nullptr) return;
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
}

std::uint32_t milliseconds() noexcept { return GetTickCount(); }

bool threadFlag() noexcept {
  return flagSlot != TLS_OUT_OF_INDEXES && TlsGetValue(flagSlot) != nullptr;
}

void setThreadFlag(bool value) noexcept {
  if (flagSlot != TLS_OUT_OF_INDEXES) TlsSetValue(flagSlot, value ? reinterpret_cast<void*>(1) : nullptr);
}

}  // namespace platform
