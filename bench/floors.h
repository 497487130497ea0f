#pragma once
// The floors a benchmark compares with, measured in the same process: each is the least its
// job could do, and none calls the module's code.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// Seconds per core clock cycle, from a chain of dependent adds (one cycle each) timed now:
// figures in cycles, whatever rate the time-stamp counter keeps.
double secondsPerCycle();

// The fingerprint's step `steps` times (a multiple of 4) on registers only, with a register
// in place of the word read from memory: the dependent chain no fingerprint can beat.
std::uint32_t registerChain(std::uint32_t h, std::uint32_t w, std::int32_t steps);

// The chain's steps over words of zero, which nothing needs to read: `steps` a multiple of 4.
std::uint32_t zeroChain(std::uint32_t h, std::int32_t steps);

// The same chain over `steps` words read from memory (steps a multiple of 4, at least 4),
// each step taking the next word: what a fingerprint costs at the least, reads included,
// and like it, the words brought into the cache on the way.
std::uint32_t memoryChain(const void* words, std::int32_t steps);

// Reads `bytes` from byte `at` of the file at path into destination with the system's own
// calls, one open, one read and one close (CreateFile, ReadFile; open, pread), with no
// runtime library in between. The bytes read, or 0.
std::size_t readFloor(const char* path, std::uint32_t at, void* destination, std::size_t bytes);

// Repeats each pixel of the 256x256 corner 4x4 over 1024 rows of 2,048 bytes, in place:
// the fastest plain enlargement, written apart from the module's.
void enlargeFloor(void* pixels);
// The same from a picture of its own, rows pitch bytes apart, into a texture of 1024 rows of
// 2,048 bytes: the fastest plain enlargement where the picture is not in the texture.
void enlargeFloor(const void* picture, long pitch, void* texture);

// One 2x2 pass: the level of side x side pixels from the one above, each channel the
// rounded average of its four, on whole words, the format's masks fixed at compile time.
enum class FloorFormat { rgb565, argb1555, argb8888 };
void halveFloor(FloorFormat format, const void* above, long abovePitch, void* level,
                long levelPitch, int side);

// Memory straight from the system, none of its pages touched yet: what a load must obtain
// for what it keeps. Null when there is none; give it back with releaseFresh.
void* freshMemory(std::size_t bytes);
void releaseFresh(void* memory, std::size_t bytes);

// The line ends among the bytes: one pass, nothing kept.
std::size_t countLineEnds(const char* bytes, std::size_t size);

// A fingerprint of 2 MiB takes 524,287 steps; its chain, the multiple of 4 below.
constexpr std::int32_t kFingerprintChainSteps = 2 * 1024 * 1024 / 4 - 4;

// Times path and floor by turns, each iteration once of each, so that both see the same
// machine; the benchmark's time is the path's (it must UseManualTime). Counters: the floor's
// time per iteration in `unit` seconds, and the ratio of the two. `untimed` runs after each
// turn of both, outside either time.
struct Untimed {
  void operator()() const {}
};
template <class State, class Path, class Floor, class Tidy = Untimed>
void againstFloor(State& state, double unit, const std::string& floorName, Path path, Floor floor,
                  Tidy untimed = {}) {
  using Clock = std::chrono::steady_clock;
  double pathSeconds = 0;
  double floorSeconds = 0;
  bool floorFirst = false;
  for (auto _ : state) {
    // Each goes first every other turn, so that neither inherits the other's caches alone.
    double taken = 0;
    for (int turn = 0; turn < 2; ++turn) {
      const auto start = Clock::now();
      const bool isFloor = (turn == 0) == floorFirst;
      if (isFloor) {
        floor();
      } else {
        path();
      }
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      (isFloor ? floorSeconds : taken) += seconds;
    }
    floorFirst = !floorFirst;
    pathSeconds += taken;
    state.SetIterationTime(taken);
    untimed();
  }
  state.counters[floorName] = floorSeconds / unit / static_cast<double>(state.iterations());
  state.counters["ratio"] = pathSeconds / floorSeconds;
}

// One word read from a table of `size` words (a power of two) at the slot the key hashes
// to: what telling a key met before costs at the least.
std::uint32_t tableReadFloor(const std::uint32_t* table, std::uint32_t size, std::uint32_t key);
