#pragma once
// The tool's commands on every core: pictures and files worked on at once, and what is said
// of them said in their own order, so that the output is the same on any number of cores.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace tool {

// The threads the commands work on: TEXLIFT_THREADS when it holds a number from 1 up, else
// one for each core.
unsigned workerThreads();

// Calls work(i) for every i below count, on up to workerThreads() threads at once, and
// meanwhile, on the calling thread, finished(i) for each i in order, as soon as work(i) is
// done; finished gives false to stop: no more work is begun, and the call gives false once
// the work begun is done. With one thread, each work(i) and finished(i) runs on the calling
// thread. An exception thrown by work(i) is thrown again here at i's turn, once the other
// threads are done.
bool inParallel(std::size_t count, const std::function<void(std::size_t)>& work,
                const std::function<bool(std::size_t)>& finished);

// Memory that the work in progress shares: a 32-bit tool has 2 GiB of addresses, fewer
// than a few large pictures on every core take.
class MemoryShare {
 public:
  explicit MemoryShare(std::uint64_t bytes) : bytes_(bytes) {}
  // Waits until bytes more fit, or until nothing else is held: a piece larger than the
  // whole share goes on alone.
  void hold(std::uint64_t bytes);
  void release(std::uint64_t bytes) { held_ -= bytes; }

 private:
  const std::uint64_t bytes_;
  std::atomic<std::uint64_t> held_{0};
};

class MemoryHold {
 public:
  MemoryHold(MemoryShare& share, std::uint64_t bytes) : share_(share), bytes_(bytes) {
    share_.hold(bytes_);
  }
  ~MemoryHold() { share_.release(bytes_); }
  MemoryHold(const MemoryHold&) = delete;
  MemoryHold& operator=(const MemoryHold&) = delete;

 private:
  MemoryShare& share_;
  const std::uint64_t bytes_;
};

}  // namespace tool
