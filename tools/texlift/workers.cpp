#include "workers.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <vector>

#if defined(_WIN32)
#include <windows.h>

#include <climits>
#else
#include <chrono>
#include <semaphore>
#include <thread>
#endif

namespace tool {
namespace {

// More would only cost a 32-bit tool its addresses, one stack each.
constexpr unsigned kMostThreads = 64;

// The win32 thread model has no std::thread and no std::mutex: the system's own threads and
// semaphores there.
#if defined(_WIN32)

unsigned cores() {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  return system.dwNumberOfProcessors;
}

void pause() { Sleep(1); }

// Counts what is posted; one thread waits for it.
class Signal {
 public:
  Signal() : semaphore_(CreateSemaphoreW(nullptr, 0, LONG_MAX, nullptr)) {}
  ~Signal() {
    if (semaphore_ != nullptr) CloseHandle(semaphore_);
  }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  bool made() const { return semaphore_ != nullptr; }
  void post() { ReleaseSemaphore(semaphore_, 1, nullptr); }
  void wait() { WaitForSingleObject(semaphore_, INFINITE); }

 private:
  HANDLE semaphore_;
};

class Thread {
 public:
  explicit Thread(const std::function<void()>& body) : body_(body) {
    handle_ = CreateThread(nullptr, 0, run, this, 0, nullptr);
  }
  ~Thread() {
    if (handle_ == nullptr) return;
    WaitForSingleObject(handle_, INFINITE);
    CloseHandle(handle_);
  }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  bool started() const { return handle_ != nullptr; }

 private:
  static DWORD WINAPI run(void* self) {
    static_cast<Thread*>(self)->body_();
    return 0;
  }
  std::function<void()> body_;
  HANDLE handle_ = nullptr;
};

#else

unsigned cores() { return std::thread::hardware_concurrency(); }

void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

class Signal {
 public:
  bool made() const { return true; }
  void post() { semaphore_.release(); }
  void wait() { semaphore_.acquire(); }

 private:
  std::counting_semaphore<> semaphore_{0};
};

class Thread {
 public:
  explicit Thread(const std::function<void()>& body) {
    try {
      thread_ = std::thread(body);
    } catch (const std::exception&) {
      // no thread: the others do its share
    }
  }
  ~Thread() {
    if (thread_.joinable()) thread_.join();
  }
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;
  bool started() const { return thread_.joinable(); }

 private:
  std::thread thread_;
};

#endif

unsigned fromEnvironment() {
  const char* text = std::getenv("TEXLIFT_THREADS");
  if (text == nullptr || *text == '\0') return 0;
  char* end = nullptr;
  const unsigned long value = std::strtoul(text, &end, 10);
  if (*end != '\0' || value == 0 || text[0] == '-') return 0;
  return static_cast<unsigned>(std::min<unsigned long>(value, kMostThreads));
}

}  // namespace

unsigned workerThreads() {
  const unsigned asked = fromEnvironment();
  if (asked != 0) return asked;
  return std::clamp(cores(), 1u, kMostThreads);
}

bool inParallel(std::size_t count, const std::function<void(std::size_t)>& work,
                const std::function<bool(std::size_t)>& finished) {
  const std::size_t threads = std::min<std::size_t>(workerThreads(), count);
  Signal signal;
  if (threads <= 1 || !signal.made()) {
    for (std::size_t i = 0; i < count; ++i) {
      work(i);
      if (!finished(i)) return false;
    }
    return true;
  }
  // Pieces of several items when there are many small ones (a file's header each), so that
  // the threads meet over a counter and a flag once a piece, not once an item.
  const std::size_t size = std::max<std::size_t>(1, count / (threads * 16));
  const std::size_t pieces = (count + size - 1) / size;
  std::atomic<std::size_t> next{0};
  std::atomic<bool> stop{false};
  // The piece the calling thread waits for: only its end wakes it, not every piece's.
  std::atomic<std::size_t> awaited{pieces};
  const std::unique_ptr<std::atomic<bool>[]> done(new std::atomic<bool>[pieces]);
  for (std::size_t p = 0; p < pieces; ++p) done[p].store(false, std::memory_order_relaxed);
  std::vector<std::exception_ptr> failures(count);
  const auto worker = [&] {
    while (!stop.load(std::memory_order_relaxed)) {
      const std::size_t piece = next.fetch_add(1);
      if (piece >= pieces) return;
      for (std::size_t i = piece * size; i < std::min(count, (piece + 1) * size); ++i) {
        try {
          work(i);
        } catch (...) {
          failures[i] = std::current_exception();
        }
      }
      // Both sides store, then load, in one order: either the waiter sees this piece done,
      // or this thread sees it waited for.
      done[piece].store(true);
      if (awaited.load() == piece) signal.post();
    }
  };
  // Declared after everything the threads use: they are waited for before it goes.
  struct Stopper {
    std::atomic<bool>& stop;
    std::vector<std::unique_ptr<Thread>> threads;
    ~Stopper() {
      stop = true;
      threads.clear();
    }
  } crew{stop, {}};
  for (std::size_t t = 0; t < threads; ++t) {
    auto thread = std::make_unique<Thread>(worker);
    if (thread->started()) crew.threads.push_back(std::move(thread));
  }
  if (crew.threads.empty()) worker();  // none could be started: all of it here
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t piece = i / size;
    if (i % size == 0) {
      awaited.store(piece);
      while (!done[piece].load()) signal.wait();
    }
    if (failures[i]) std::rethrow_exception(failures[i]);
    if (!finished(i)) return false;
  }
  return true;
}

void MemoryShare::hold(std::uint64_t bytes) {
  std::uint64_t held = held_.load();
  for (;;) {
    if (held == 0 || held + bytes <= bytes_) {
      if (held_.compare_exchange_weak(held, held + bytes)) return;
    } else {
      // Only pictures of hundreds of megabytes wait here, each for a picture that takes
      // a second or more.
      pause();
      held = held_.load();
    }
  }
}

}  // namespace tool
