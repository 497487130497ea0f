#include "intercept/patcher.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstring>

namespace intercept::detail {

long movedThreads = 0;

namespace {

// Every other thread of the process, suspended for as long as this lives. Memory for the
// list is taken before any thread stops: a held thread may own the heap's lock.
class OtherThreads {
 public:
  OtherThreads() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    listIds(snapshot);
    CloseHandle(snapshot);
    if (threads_ == nullptr) return;
    held_ = true;
    // In place: each id gives way to its thread's handle.
    const std::size_t listed = count_;
    count_ = 0;
    for (std::size_t i = 0; i < listed; ++i) {
      const auto id = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(threads_[i]));
      const HANDLE thread =
          OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_SET_CONTEXT, FALSE, id);
      if (thread == nullptr) continue;  // gone since the snapshot
      if (SuspendThread(thread) == static_cast<DWORD>(-1)) {
        CloseHandle(thread);
        held_ = false;
        continue;
      }
      threads_[count_++] = thread;
    }
  }

  ~OtherThreads() {
    for (std::size_t i = 0; i < count_; ++i) {
      ResumeThread(threads_[i]);
      CloseHandle(threads_[i]);
    }
    if (threads_ != nullptr) HeapFree(GetProcessHeap(), 0, threads_);
  }

  OtherThreads(const OtherThreads&) = delete;
  OtherThreads& operator=(const OtherThreads&) = delete;

  bool held() const { return held_; }
  std::size_t count() const { return count_; }
  HANDLE operator[](std::size_t i) const { return threads_[i]; }

 private:
  // The ids of the process's other threads into threads_, from one walk of the snapshot:
  // under Wine each walk costs about as much as holding the threads.
  void listIds(HANDLE snapshot) {
    const HANDLE heap = GetProcessHeap();
    std::size_t room = 64;
    threads_ = static_cast<HANDLE*>(HeapAlloc(heap, 0, room * sizeof(HANDLE)));
    const DWORD process = GetCurrentProcessId();
    const DWORD self = GetCurrentThreadId();
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more && threads_ != nullptr;
         more = Thread32Next(snapshot, &entry)) {
      if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self) {
        if (count_ == room) {
          auto* grown = static_cast<HANDLE*>(HeapAlloc(heap, 0, 2 * room * sizeof(HANDLE)));
          if (grown != nullptr) std::memcpy(grown, threads_, room * sizeof(HANDLE));
          HeapFree(heap, 0, threads_);
          threads_ = grown;
          room *= 2;
          if (threads_ == nullptr) break;
        }
        threads_[count_++] = reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(entry.th32ThreadID));
      }
      entry.dwSize = sizeof entry;
    }
  }

  HANDLE* threads_ = nullptr;
  std::size_t count_ = 0;
  bool held_ = false;
};

// A thread stopped part-way through the moved instructions goes on at the same instruction
// in the trampoline; one at the very start of a site runs the jump, as every later caller
// does.
void moveOutOfTheWay(HANDLE thread, const JumpWrite* writes, std::size_t count) {
  CONTEXT context{};
  context.ContextFlags = CONTEXT_CONTROL;
  if (!GetThreadContext(thread, &context)) return;
  for (std::size_t w = 0; w < count; ++w) {
    const JumpWrite& write = writes[w];
    if (write.status != Status::ok) continue;
    const std::uintptr_t offset = context.Eip - reinterpret_cast<std::uintptr_t>(write.site);
    if (offset == 0 || offset >= write.plan.movedBytes) continue;
    for (std::uint8_t i = 0; i < write.plan.instructions; ++i) {
      if (write.plan.routineOffset[i] == offset) {
        context.Eip = reinterpret_cast<DWORD>(write.trampoline + write.plan.trampolineOffset[i]);
        if (SetThreadContext(thread, &context)) ++movedThreads;
        return;
      }
    }
    return;  // inside an instruction that is not moved whole: no thread stops there
  }
}

// The 5 bytes in one locked write when they share an aligned 8-byte word, so that even a
// thread started after the others were held sees either the old bytes or the new ones.
void storeJump(std::uint8_t* site, const std::uint8_t (&jump)[kJumpBytes]) {
  const auto address = reinterpret_cast<std::uintptr_t>(site);
  if ((address & 7) + kJumpBytes > 8) {
    std::memcpy(site, jump, kJumpBytes);
    return;
  }
  auto* word = reinterpret_cast<std::uint64_t*>(address & ~std::uintptr_t{7});
  const std::size_t shift = address & 7;
  std::uint64_t expected = __atomic_load_n(word, __ATOMIC_RELAXED);
  for (;;) {
    std::uint64_t replacement = expected;
    std::memcpy(reinterpret_cast<std::uint8_t*>(&replacement) + shift, jump, kJumpBytes);
    if (__atomic_compare_exchange_n(word, &expected, replacement, false, __ATOMIC_SEQ_CST,
                                    __ATOMIC_RELAXED)) {
      return;
    }
  }
}

}  // namespace

void writeJumps(JumpWrite* writes, std::size_t count) {
  std::size_t writable = 0;
  for (std::size_t w = 0; w < count; ++w) {
    JumpWrite& write = writes[w];
    if (write.status != Status::ok) continue;
    DWORD previous = 0;
    if (VirtualProtect(write.site, kJumpBytes, PAGE_EXECUTE_READWRITE, &previous)) {
      write.protection = previous;
      ++writable;
    } else {
      write.status = Status::notWritable;
    }
  }
  if (writable == 0) return;
  {
    const OtherThreads others;
    if (others.held()) {
      for (std::size_t i = 0; i < others.count(); ++i) moveOutOfTheWay(others[i], writes, count);
      for (std::size_t w = 0; w < count; ++w) {
        if (writes[w].status != Status::ok) continue;
        storeJump(writes[w].site, writes[w].jump);
        FlushInstructionCache(GetCurrentProcess(), writes[w].site, kJumpBytes);
      }
    } else {
      for (std::size_t w = 0; w < count; ++w) {
        if (writes[w].status == Status::ok) writes[w].status = Status::threadsNotHeld;
      }
    }
  }
  for (std::size_t w = 0; w < count; ++w) {
    if (writes[w].status == Status::notWritable) continue;
    DWORD ignored = 0;
    VirtualProtect(writes[w].site, kJumpBytes, writes[w].protection, &ignored);
  }
}

}  // namespace intercept::detail
