/*
 * Keeps a list of registered benchmarks and runs those whose names match a filter, printing one
 * line for each result. RunBenchmarks builds a name per argument set and hands it to run, which
 * calls the benchmark function with a fresh State and a growing iteration count until a run is
 * long enough to report. State's startTimer and stopTimer add up wall and CPU time in between, and
 * report divides these totals by the iterations. Registration must come before RunBenchmarks,
 * which walks the list once.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "benchmark/benchmark.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace benchmark {
namespace {

std::vector<std::unique_ptr<Benchmark>>& registered() {
  // Built on the first call, so a registration made during another file's static initialisation
  // still finds the list ready.
  static std::vector<std::unique_ptr<Benchmark>> benchmarks;
  return benchmarks;
}

double wallSeconds() {
  using Clock = std::chrono::steady_clock;
  // The steady clock's epoch is arbitrary: only the difference of two readings means anything.
  return std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
}

double threadCpuSeconds() {
#ifdef _WIN32
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user)) return 0;
  const auto ticks = [](const FILETIME& t) {
    return static_cast<double>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime);
  };
  // FILETIME counts in 100 ns ticks, so 10,000,000 ticks make one second.
  return (ticks(kernel) + ticks(user)) * 1e-7;
#else
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
#endif
}

struct UnitName {
  // Multiplies seconds into the unit: 0.000002 s times 1e6 is 2 us.
  double perSecond;
  const char* name;
};
UnitName unitOf(TimeUnit unit) {
  switch (unit) {
    case kNanosecond: return {1e9, "ns"};
    case kMicrosecond: return {1e6, "us"};
    case kMillisecond: return {1e3, "ms"};
    case kSecond: return {1, "s"};
  }
  return {1e9, "ns"};
}

// As Google Benchmark prints them: three significant digits or more, k, M, G above 1000.
std::string humanReadable(double value, double base, const char* afterPrefix) {
  static const char* const kPrefixes[] = {"", "k", "M", "G", "T"};
  int prefix = 0;
  // 2,500,000 with base 1000 is divided twice and prints as 2.5M; 1536 with base 1024 and "i"
  // prints as 1.5ki. Beyond T the number just grows.
  while (prefix < 4 && std::abs(value) >= base) {
    value /= base;
    ++prefix;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.6g%s%s", value, kPrefixes[prefix],
                prefix > 0 ? afterPrefix : "");
  return text;
}

// The run's time: the wall clock's, or what the benchmark measured itself.
double measuredSeconds(const Benchmark& benchmark, const State& state) {
  return benchmark.manualTime() ? state.manualSeconds() : state.realSeconds();
}

double counterValue(const Counter& counter, const State& state, double seconds) {
  double value = counter.value;
  const auto iterations = static_cast<double>(state.iterations());
  if (counter.flags & Counter::kIsIterationInvariant) value *= iterations;
  if (counter.flags & Counter::kAvgIterations) value /= iterations;
  if (counter.flags & Counter::kIsRate) value /= seconds;
  // Inversion comes last so that it turns the finished figure over: 8 per iteration, 1000
  // iterations and 2 s give a rate of 4000, inverted 0.00025 s for each.
  if (counter.flags & Counter::kInvert) value = 1 / value;
  return value;
}

// A time as Google Benchmark's console shows it: whole units from 100 on, else 3 digits.
std::string timeText(double value, const char* unit) {
  char text[64];
  const int decimals = value >= 100 ? 0 : value >= 10 ? 1 : 2;
  // Ten columns, a space and two for the unit make the 13 that the table's heading reserves.
  std::snprintf(text, sizeof text, "%10.*f %-2s", decimals, value, unit);
  return text;
}

void report(const std::string& name, const Benchmark& benchmark, const State& state) {
  const UnitName unit = unitOf(benchmark.unit());
  const auto iterations = static_cast<double>(state.iterations());
  const double seconds = measuredSeconds(benchmark, state);
  std::printf("%-40s %s %s %12lld", name.c_str(),
              timeText(seconds / iterations * unit.perSecond, unit.name).c_str(),
              timeText(state.cpuSeconds() / iterations * unit.perSecond, unit.name).c_str(),
              static_cast<long long>(state.iterations()));
  if (state.bytes() > 0) {
    std::printf(" bytes_per_second=%s/s",
                humanReadable(static_cast<double>(state.bytes()) / seconds, 1024, "i").c_str());
  }
  if (state.items() > 0) {
    std::printf(" items_per_second=%s/s",
                humanReadable(static_cast<double>(state.items()) / seconds, 1000, "").c_str());
  }
  for (const auto& [counterName, counter] : state.counters) {
    std::printf(" %s=%s", counterName.c_str(),
                humanReadable(counterValue(counter, state, seconds), 1000, "").c_str());
  }
  if (!state.label().empty()) std::printf(" %s", state.label().c_str());
  std::printf("\n");
  // Shows each result at once even when the output is piped, where it would otherwise wait in the
  // buffer.
  std::fflush(stdout);
}

// Grows the iteration count as Google Benchmark does until one run lasts the minimum time.
void run(const std::string& name, const Benchmark& benchmark, const std::vector<std::int64_t>& arguments,
         double minTime) {
  if (benchmark.minTime() > 0) minTime = benchmark.minTime();
  IterationCount iterations = benchmark.iterations() > 0 ? benchmark.iterations() : 1;
  for (;;) {
    // A new State each round, so times and counters of the shorter attempts don't leak into the
    // reported one.
    State state(iterations, arguments);
    benchmark.function()(state);
    if (!state.error().empty()) {
      std::printf("%-40s ERROR: %s\n", name.c_str(), state.error().c_str());
      return;
    }
    const double seconds = measuredSeconds(benchmark, state);
    // A fixed iteration count is run exactly once. The cap ends the growth for a benchmark whose
    // measured time stays near zero; it is tested after a run, so the last count may exceed it.
    if (benchmark.iterations() > 0 || seconds >= minTime || iterations >= 1000000000) {
      report(name, benchmark, state);
      return;
    }
    // From a run too short to judge by, at most ten times as many.
    double multiplier = minTime * 1.4 / std::max(seconds, 1e-9);
    if (seconds / minTime <= 0.1) multiplier = std::min(multiplier, 10.0);
    if (multiplier <= 1.0) multiplier = 2.0;
    // The cast truncates: 1 iteration times 1.43 is 1 again, and without the + 1 the loop would
    // repeat the same count forever.
    iterations = std::max(iterations + 1,
                          static_cast<IterationCount>(static_cast<double>(iterations) * multiplier));
  }
}

}  // namespace

void State::startTimer() {
  if (running_) return;
  running_ = true;
  cpuStart_ = threadCpuSeconds();
  // Wall time is read last here and first in stopTimer, so the cost of the CPU query stays out of
  // it.
  realStart_ = wallSeconds();
}

void State::stopTimer() {
  if (!running_) return;
  real_ += wallSeconds() - realStart_;
  cpu_ += threadCpuSeconds() - cpuStart_;
  running_ = false;
}

Benchmark* RegisterBenchmark(const char* name, Benchmark::Function function) {
  registered().push_back(std::make_unique<Benchmark>(name, function));
  // The pointer stays valid as the list grows, since the vector moves only the owning pointers,
  // not the benchmarks.
  return registered().back().get();
}

int RunBenchmarks(int argc, char** argv) {
  std::regex filter(".");
  double minTime = 0.5;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--benchmark_filter=", 0) == 0) {
      filter = std::regex(argument.substr(std::strlen("--benchmark_filter=")));
    } else if (argument.rfind("--benchmark_min_time=", 0) == 0) {
      minTime = std::atof(argument.c_str() + std::strlen("--benchmark_min_time="));
    } else {
      std::fprintf(stderr, "%s: unknown argument %s\n  known: --benchmark_filter=REGEX "
                           "--benchmark_min_time=SECONDS\n", argv[0], argument.c_str());
      return 2;
    }
  }
  std::printf("%-40s %13s %13s %12s\n", "Benchmark", "Time", "CPU", "Iterations");
  for (const auto& benchmark : registered()) {
    std::vector<std::vector<std::int64_t>> argumentSets = benchmark->arguments();
    // A benchmark without arguments still runs once, under its bare name.
    if (argumentSets.empty()) argumentSets.push_back({});
    for (const auto& arguments : argumentSets) {
      std::string name = benchmark->name();
      for (std::int64_t argument : arguments) {
        name += '/';
        if (!benchmark->argumentName().empty()) name += benchmark->argumentName() + ':';
        name += std::to_string(argument);
      }
      // The filter sees the name with its arguments, such as Name/17, and may match any part of
      // it.
      if (std::regex_search(name, filter)) run(name, *benchmark, arguments, minTime);
    }
  }
  return 0;
}

}  // namespace benchmark
