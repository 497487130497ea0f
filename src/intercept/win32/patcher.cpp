#include "intercept/patcher.h"

#include <windows.h>
#include <tlhelp32.h>

#include <cstring>

namespace intercept::detail {
namespace {

// Every other thread of the process, suspended for as long as this lives. Memory for the
// list is taken before any thread stops: a held thread may own the heap's lock.
class OtherThreads {
 public:
  OtherThreads() {
    room_ = 64;
    threads_ = static_cast<HANDLE*>(HeapAlloc(GetProcessHeap(), 0, room_ * sizeof(HANDLE)));
    if (threads_ == nullptr) return;
    bool whole = false;
    if (!listHandles(whole) && !listFromSnapshot(whole)) return;
    if (!whole) {
      // Not all of them could be listed: none is held, and the write waits.
      for (std::size_t i = 0; i < count_; ++i) CloseHandle(threads_[i]);
      count_ = 0;
      return;
    }
    held_ = true;
    // Listed first, stopped after: a thread stops only once the list's memory is taken.
    const std::size_t listed = count_;
    count_ = 0;
    for (std::size_t i = 0; i < listed; ++i) {
      if (SuspendThread(threads_[i]) == static_cast<DWORD>(-1)) {
        // A thread that has ended since it was listed needs no holding.
        DWORD code = 0;
        if (!GetExitCodeThread(threads_[i], &code) || code == STILL_ACTIVE) held_ = false;
        CloseHandle(threads_[i]);
        continue;
      }
      threads_[count_++] = threads_[i];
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
  static constexpr DWORD kAccess = THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT |
                                   THREAD_SET_CONTEXT | THREAD_QUERY_INFORMATION;

  // False, the list as it was, when it cannot grow.
  bool add(HANDLE thread) {
    const HANDLE heap = GetProcessHeap();
    if (count_ == room_) {
      auto* grown = static_cast<HANDLE*>(HeapAlloc(heap, 0, 2 * room_ * sizeof(HANDLE)));
      if (grown == nullptr) return false;
      std::memcpy(grown, threads_, room_ * sizeof(HANDLE));
      HeapFree(heap, 0, threads_);
      threads_ = grown;
      room_ *= 2;
    }
    threads_[count_++] = thread;
    return true;
  }

  // The process's own threads, one after another, where the system offers it (Vista and
  // later, and Wine): a small part of the cost of a snapshot of every thread of the system,
  // which under Wine is most of an install's time. False where it does not; whole, when
  // every thread found is in the list.
  bool listHandles(bool& whole) {
    using NextThread = LONG(WINAPI*)(HANDLE process, HANDLE thread, ACCESS_MASK access,
                                     ULONG attributes, ULONG flags, HANDLE* next);
    using ThreadId = DWORD(WINAPI*)(HANDLE thread);
    const auto nextThread = reinterpret_cast<NextThread>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtGetNextThread")));
    const auto threadId = reinterpret_cast<ThreadId>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetThreadId")));
    if (nextThread == nullptr || threadId == nullptr) return false;
    const DWORD self = GetCurrentThreadId();
    HANDLE previous = nullptr;
    bool previousKept = true;
    HANDLE thread = nullptr;
    whole = true;
    while (nextThread(GetCurrentProcess(), previous, kAccess, 0, 0, &thread) >= 0) {
      if (!previousKept) CloseHandle(previous);
      const bool other = threadId(thread) != self;
      previousKept = other && add(thread);
      if (other && !previousKept) whole = false;
      previous = thread;
    }
    if (!previousKept && previous != nullptr) CloseHandle(previous);
    return true;
  }

  // The process's other threads from one walk of a snapshot of the system's.
  bool listFromSnapshot(bool& whole) {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    whole = true;
    const DWORD process = GetCurrentProcessId();
    const DWORD self = GetCurrentThreadId();
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more;
         more = Thread32Next(snapshot, &entry)) {
      if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self) {
        const HANDLE thread = OpenThread(kAccess, FALSE, entry.th32ThreadID);
        if (thread != nullptr && !add(thread)) {  // gone since the snapshot, if null
          CloseHandle(thread);
          whole = false;
          break;
        }
      }
      entry.dwSize = sizeof entry;
    }
    CloseHandle(snapshot);
    return true;
  }

  HANDLE* threads_ = nullptr;
  std::size_t count_ = 0;
  std::size_t room_ = 0;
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
        SetThreadContext(thread, &context);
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
