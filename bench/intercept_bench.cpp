// What intercepting costs at start-up: one routine, 17 routines one by one, and 17 as one
// step with the other threads held once, beside the floor of holding them once (Windows: a
// thread snapshot walked, each thread suspended, its context read, resumed). Fresh routines
// for every iteration, made outside the timing (each install is timed by itself: the
// harness's own pause costs milliseconds under Wine); a few idle threads stand for the
// game's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "intercept/intercept.h"

#ifdef _WIN32
#include <windows.h>
#include <tlhelp32.h>
#else
#include <sys/mman.h>
#endif

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// mov edi, edi; push ebp; mov ebp, esp; mov eax, 7; pop ebp; ret
const std::uint8_t kRoutine[] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0xB8, 7, 0, 0, 0, 0x5D, 0xC3};
constexpr std::size_t kStride = 256;  // room for what the kit reads behind a routine

std::uint8_t* freshMemory(std::size_t bytes) {
#ifdef _WIN32
  return static_cast<std::uint8_t*>(
      VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE));
#else
  return static_cast<std::uint8_t*>(mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0));
#endif
}

// Never freed: the kit remembers every routine by its address.
std::vector<std::uint8_t*> freshRoutines(int count) {
  std::uint8_t* const block = freshMemory(static_cast<std::size_t>(count) * kStride + kStride);
  std::vector<std::uint8_t*> routines;
  for (int i = 0; i < count; ++i) {
    std::uint8_t* const at = block + kStride / 2 + static_cast<std::size_t>(i) * kStride;
    std::memcpy(at, kRoutine, sizeof kRoutine);
    routines.push_back(at);
  }
  return routines;
}

int handler() { return -1; }

#ifdef _WIN32
DWORD WINAPI idle(void* stop) {
  WaitForSingleObject(static_cast<HANDLE>(stop), INFINITE);
  return 0;
}
#endif

// The game's other threads, idle, for as long as this lives.
class IdleThreads {
 public:
  explicit IdleThreads(int count) {
#ifdef _WIN32
    stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    for (int i = 0; i < count; ++i) threads_.push_back(CreateThread(nullptr, 0, idle, stop_, 0, nullptr));
#else
    (void)count;
#endif
  }
  ~IdleThreads() {
#ifdef _WIN32
    SetEvent(stop_);
    for (void* thread : threads_) {
      WaitForSingleObject(thread, INFINITE);
      CloseHandle(thread);
    }
    CloseHandle(stop_);
#endif
  }

 private:
  void* stop_ = nullptr;
  std::vector<void*> threads_;
};

constexpr int kIdleThreads = 4;

void HoldTheThreadsOnce(benchmark::State& state) {
  const IdleThreads others(kIdleThreads);
  for (auto _ : state) {
    const auto start = Clock::now();
#ifdef _WIN32
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    std::vector<HANDLE> held;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
      if (entry.th32OwnerProcessID != GetCurrentProcessId() ||
          entry.th32ThreadID == GetCurrentThreadId()) {
        continue;
      }
      const HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE,
                                       entry.th32ThreadID);
      if (thread == nullptr) continue;
      SuspendThread(thread);
      CONTEXT context{};
      context.ContextFlags = CONTEXT_CONTROL;
      GetThreadContext(thread, &context);
      held.push_back(thread);
    }
    for (HANDLE thread : held) {
      ResumeThread(thread);
      CloseHandle(thread);
    }
    CloseHandle(snapshot);
#endif
    state.SetIterationTime(secondsSince(start));
  }
}

void InstallOneByOne(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const IdleThreads others(kIdleThreads);
  std::vector<void*> slots(static_cast<std::size_t>(count));
  for (auto _ : state) {
    const std::vector<std::uint8_t*> routines = freshRoutines(count);
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
      intercept::install(routines[i], reinterpret_cast<void*>(&handler), &slots[i]);
    }
    state.SetIterationTime(secondsSince(start));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
  if (slots[0] == nullptr) state.SkipWithError("not installed");
}

void InstallAsOneStep(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const IdleThreads others(kIdleThreads);
  std::vector<void*> slots(static_cast<std::size_t>(count));
  std::vector<intercept::Request> requests(static_cast<std::size_t>(count));
  for (auto _ : state) {
    const std::vector<std::uint8_t*> routines = freshRoutines(count);
    for (int i = 0; i < count; ++i) {
      requests[i] = {routines[i], reinterpret_cast<void*>(&handler), &slots[i]};
    }
    const auto start = Clock::now();
    intercept::installMany(requests);
    state.SetIterationTime(secondsSince(start));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
  if (requests[0].status != intercept::Status::ok) state.SkipWithError("not installed");
}

}  // namespace

BENCHMARK(HoldTheThreadsOnce)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(InstallOneByOne)->Arg(1)->Arg(17)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(InstallAsOneStep)->Arg(1)->Arg(17)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
