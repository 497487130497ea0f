#pragma once
// The part of Google Benchmark's interface that the benchmarks use, for the Windows build:
// Debian builds Google Benchmark for the host only. The same sources build against either;
// this one runs each benchmark for at least --benchmark_min_time seconds (0.5 unless told)
// and prints the same columns and counters.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace benchmark {

using IterationCount = std::int64_t;

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond, kSecond };

struct Counter {
  // The fixed unsigned base gives bit 31 room. Joining two flags with | yields an integer, so a
  // caller must cast it back to Flags.
  enum Flags : std::uint32_t {
    kDefaults = 0,
    kIsRate = 1u << 0,
    kIsIterationInvariant = 1u << 2,
    kIsIterationInvariantRate = kIsRate | kIsIterationInvariant,
    kAvgIterations = 1u << 3,
    kAvgIterationsRate = kIsRate | kAvgIterations,
    kInvert = 1u << 31,
  };
  // Implicit both ways, so that a body can assign a plain double to counters["ratio"].
  Counter(double v = 0, Flags f = kDefaults) : value(v), flags(f) {}
  operator double() const { return value; }
  double value;
  Flags flags;
};

class State {
 public:
  // The attribute keeps the loop variable in `for (auto _ : state)` from raising an
  // unused-variable warning.
  struct __attribute__((unused)) Value {};
  class Iterator {
   public:
    Iterator() = default;
    explicit Iterator(State* state) : state_(state), left_(state->iterations_) {}
    Value operator*() const { return {}; }
    Iterator& operator++() {
      --left_;
      return *this;
    }
    // Ignores its operand, since end() holds no state. With 3 iterations it answers true at 3, 2
    // and 1 left; at 0 it stops the clock first, so work after the loop goes untimed.
    bool operator!=(const Iterator&) {
      if (left_ > 0) return true;
      state_->stopTimer();
      return false;
    }

   private:
    State* state_ = nullptr;
    IterationCount left_ = 0;
  };

  Iterator begin() {
    startTimer();
    return Iterator(this);
  }
  Iterator end() { return Iterator(); }

  std::int64_t range(std::size_t i = 0) const { return arguments_.at(i); }
  IterationCount iterations() const { return iterations_; }
  void PauseTiming() { stopTimer(); }
  void ResumeTiming() { startTimer(); }
  void SetBytesProcessed(std::int64_t bytes) { bytes_ = bytes; }
  void SetItemsProcessed(std::int64_t items) { items_ = items; }
  void SetLabel(const std::string& label) { label_ = label; }
  void SetIterationTime(double seconds) { manual_ += seconds; }
  // Call it before the loop: begin() copies the count, so a loop already running keeps its own.
  void SkipWithError(const char* message) {
    error_ = message;
    iterations_ = 0;
  }

  std::map<std::string, Counter> counters;

  // The harness's own.
  State(IterationCount iterations, std::vector<std::int64_t> arguments)
      : iterations_(iterations), arguments_(std::move(arguments)) {}
  double realSeconds() const { return real_; }
  double manualSeconds() const { return manual_; }
  double cpuSeconds() const { return cpu_; }
  std::int64_t bytes() const { return bytes_; }
  std::int64_t items() const { return items_; }
  const std::string& label() const { return label_; }
  const std::string& error() const { return error_; }

 private:
  void startTimer();
  void stopTimer();

  IterationCount iterations_;
  std::vector<std::int64_t> arguments_;
  bool running_ = false;
  double realStart_ = 0, cpuStart_ = 0, real_ = 0, cpu_ = 0, manual_ = 0;
  std::int64_t bytes_ = 0, items_ = 0;
  std::string label_, error_;
};

class Benchmark {
 public:
  using Function = void (*)(State&);
  Benchmark(const char* name, Function body) : name_(name), function_(body) {}
  Benchmark* Arg(std::int64_t value) { return Args({value}); }
  Benchmark* Args(const std::vector<std::int64_t>& values) {
    arguments_.push_back(values);
    return this;
  }
  // Powers of 8 from lo, and hi itself.
  Benchmark* Range(std::int64_t lo, std::int64_t hi) {
    for (std::int64_t value = lo; value < hi; value *= 8) Arg(value);
    return Arg(hi);
  }
  Benchmark* DenseRange(std::int64_t lo, std::int64_t hi, std::int64_t step = 1) {
    for (std::int64_t value = lo; value <= hi; value += step) Arg(value);
    return this;
  }
  Benchmark* Apply(void (*custom)(Benchmark*)) {
    custom(this);
    return this;
  }
  Benchmark* ArgName(const std::string& argumentName) {
    argumentName_ = argumentName;
    return this;
  }
  Benchmark* UseRealTime() { return this; }  // times are always wall-clock times here
  Benchmark* UseManualTime() {
    manualTime_ = true;
    return this;
  }
  Benchmark* Unit(TimeUnit unit) {
    unit_ = unit;
    return this;
  }
  Benchmark* Iterations(IterationCount count) {
    iterations_ = count;
    return this;
  }
  Benchmark* MinTime(double seconds) {
    minTime_ = seconds;
    return this;
  }

  // The harness's own.
  const std::string& name() const { return name_; }
  Function function() const { return function_; }
  const std::vector<std::vector<std::int64_t>>& arguments() const { return arguments_; }
  TimeUnit unit() const { return unit_; }
  IterationCount iterations() const { return iterations_; }
  double minTime() const { return minTime_; }
  const std::string& argumentName() const { return argumentName_; }
  bool manualTime() const { return manualTime_; }

 private:
  std::string name_;
  Function function_;
  std::vector<std::vector<std::int64_t>> arguments_;
  TimeUnit unit_ = kNanosecond;
  IterationCount iterations_ = 0;  // 0: as many as the minimum time needs
  double minTime_ = 0;             // 0: the command line's
  std::string argumentName_;
  bool manualTime_ = false;
};

Benchmark* RegisterBenchmark(const char* name, Benchmark::Function function);
int RunBenchmarks(int argc, char** argv);

template <class T>
inline void DoNotOptimize(T&& value) {
  // No instruction is emitted, but the value counts as read, so the compiler must compute it.
  asm volatile("" : : "r,m"(value) : "memory");
}
inline void ClobberMemory() { asm volatile("" : : : "memory"); }

}  // namespace benchmark

// ## joins its operands unexpanded; the second macro lets __LINE__ become a number first, so that
// each line gets its own variable name.
#define TEXLIFT_BENCH_CONCAT2(a, b) a##b
#define TEXLIFT_BENCH_CONCAT(a, b) TEXLIFT_BENCH_CONCAT2(a, b)
#define BENCHMARK(function)                                                           \
  [[maybe_unused]] static ::benchmark::Benchmark* TEXLIFT_BENCH_CONCAT(             \
      texlift_benchmark_, __LINE__) = ::benchmark::RegisterBenchmark(#function, function)
#define BENCHMARK_MAIN() \
  int main(int argc, char** argv) { return ::benchmark::RunBenchmarks(argc, argv); }
