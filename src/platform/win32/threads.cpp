#include <windows.h>
#include <winternl.h>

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

namespace {

// A slot among the first 64 lies in the thread's own environment block, where TlsGetValue
// and TlsSetValue read and write it: there directly, every intercepted call spares three
// calls into the system (a third of what the module adds to a lock and unlock it leaves).
void** ownSlot() {
  if (flagSlot >= TLS_MINIMUM_AVAILABLE) return nullptr;
  // GCC takes MinGW's read of fs:0x18 for a read of an empty array.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
  TEB* const environment = NtCurrentTeb();
#pragma GCC diagnostic pop
  return &environment->TlsSlots[flagSlot];
}

}  // namespace

bool threadFlag() noexcept {
  if (void** slot = ownSlot()) return *slot != nullptr;
  return flagSlot != TLS_OUT_OF_INDEXES && TlsGetValue(flagSlot) != nullptr;
}

void setThreadFlag(bool value) noexcept {
  void* const flag = value ? reinterpret_cast<void*>(1) : nullptr;
  if (void** slot = ownSlot()) {
    *slot = flag;
  } else if (flagSlot != TLS_OUT_OF_INDEXES) {
    TlsSetValue(flagSlot, flag);
  }
}

}  // namespace platform
