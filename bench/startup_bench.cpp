// What texlift adds to a game's start-up, from process start to the game's first surface:
// the game (startup_game) is started many times each way, the ways interleaved, in one run,
// and each way is set against its floor measured in that same run.
//
//   alone     the game on the system's ddraw.dll, started directly: the floor of the game
//   module    the game loading texlift.dll first thing in main
//   starter   the game started by startup_starter, which only starts it and waits: the floor
//             of the launcher's road
//   launcher  the game started through texlift-launch.exe
//   drop-in   the game started directly with the drop-in ddraw.dll beside it (under Wine
//             with ddraw=n,b)
//
// Each time is taken from a performance-counter reading just before this program starts
// the road's first process, to the return of the game's first CreateSurface. A process
// start under Wine varies by tens of milliseconds from one start to the next, and drifts
// with the machine's load; so a way is set against its floor round by round, each round
// starting every way once, and the median of those differences is what is reported, with
// its middle half to show how far the machine let it be read.
//
//   startup_bench [--runs N] [--from FOLDER]...
//   FOLDER holds texlift.dll, texlift-launch.exe and drop-in\ddraw.dll (default: the
//   as-shipped folder beside this program, where the build puts them stripped, as the
//   package holds them, else this program's own folder); given more than once, each
//   build's ways join the same run, so that an earlier build is measured against the same
//   floors. A way whose file is not
//   there is left out. Arguments of the other benchmarks (--benchmark_...) are ignored.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Way {
  Way(std::string name_, const char* what_) : name(std::move(name_)), what(what_) {}
  std::string name;
  const char* what;
  std::vector<double> byRound;        // ms, start of the road to the first surface, by
                                      // round; NaN where a start gave none
  std::vector<double> fromCreation;   // ms, the game's own process creation to it
  std::vector<double> createSurface;  // ms, the first CreateSurface alone
  std::wstring command;
  fs::path folder;
  std::string surface;  // the first surface's size, which tells whether texlift was there
  int failures = 0;
  std::string lastFailure;
};

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The value at `share` (0 to 1) of the way through the sorted values.
double quantile(std::vector<double> values, double share) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5)];
}

// The rounds that gave figures.
std::vector<double> given(const std::vector<double>& byRound) {
  std::vector<double> values;
  for (const double value : byRound) {
    if (!std::isnan(value)) values.push_back(value);
  }
  return values;
}

double lowest(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

double highest(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

LONGLONG now() {
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return counter.QuadPart;
}

fs::path ownFolder() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(std::wstring(self, length)).parent_path();
}

std::wstring quoted(const fs::path& path) { return L"\"" + path.wstring() + L"\""; }

// The drop-in's way only: Wine takes a ddraw.dll beside the game when told to prefer native
// ones, with its own behind it. Wine reads WINEDLLOVERRIDES from its own start, not from the
// environment a Windows parent hands on, so the override goes to the drop-in game's name in
// Wine's per-program settings, for the length of the run.
constexpr wchar_t kDropInGame[] = L"startup_dropin_game.exe";
constexpr wchar_t kProgramSettings[] = L"Software\\Wine\\AppDefaults\\startup_dropin_game.exe";

class DropInOverride {
 public:
  DropInOverride() {
    HKEY overrides = nullptr;
    const std::wstring key = std::wstring(kProgramSettings) + L"\\DllOverrides";
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &overrides, nullptr) != ERROR_SUCCESS) {
      return;
    }
    const wchar_t order[] = L"native,builtin";
    RegSetValueExW(overrides, L"ddraw", 0, REG_SZ, reinterpret_cast<const BYTE*>(order),
                   sizeof order);
    RegCloseKey(overrides);
  }
  ~DropInOverride() {
    RegDeleteKeyW(HKEY_CURRENT_USER, (std::wstring(kProgramSettings) + L"\\DllOverrides").c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, kProgramSettings);
  }
  DropInOverride(const DropInOverride&) = delete;
  DropInOverride& operator=(const DropInOverride&) = delete;
};

// One start of the road; false, with the reason in the way, when it gave no figures.
bool runOnce(Way& way, const fs::path& result, bool counted) {
  std::error_code ignored;
  fs::remove(result, ignored);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  BOOL made = FALSE;
  const LONGLONG since = now();
  std::wstring line = way.command + L" " + std::to_wstring(since) + L" " + quoted(result);
  made = CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                        way.folder.c_str(), &startup, &started);
  if (!made) {
    way.lastFailure = "cannot start it (error " + std::to_string(GetLastError()) + ")";
    ++way.failures;
    return false;
  }
  DWORD status = 0;
  if (WaitForSingleObject(started.hProcess, 60000) != WAIT_OBJECT_0) {
    TerminateProcess(started.hProcess, 9);
    WaitForSingleObject(started.hProcess, INFINITE);
    status = 9;
  } else {
    GetExitCodeProcess(started.hProcess, &status);
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  std::ifstream in(result);
  double toSurface = 0, fromCreation = 0, createSurface = 0;
  std::string size;
  if (status != 0 || !(in >> toSurface >> fromCreation >> createSurface >> size)) {
    way.lastFailure = "exit status " + std::to_string(status) + ", no figures";
    ++way.failures;
    return false;
  }
  if (counted) {
    way.byRound.back() = toSurface / 1000;
    way.fromCreation.push_back(fromCreation / 1000);
    way.createSurface.push_back(createSurface / 1000);
  }
  way.surface = size;
  return true;
}

void copyInto(const fs::path& file, const fs::path& folder) {
  fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing);
}

// A folder of the game and its pack, a texlift module being a file in it.
fs::path gameFolder(const fs::path& folder, const fs::path& game, const wchar_t* name) {
  fs::create_directories(folder / "textures");
  std::ofstream(folder / "textures" / "config.cfg") << "1 = none.bmp\n";
  fs::copy_file(game, folder / name);
  return folder;
}

// What the way adds to its floor in each round where both gave figures.
std::vector<double> roundsOver(const Way& way, const Way& floor) {
  std::vector<double> added;
  for (std::size_t round = 0; round < way.byRound.size() && round < floor.byRound.size(); ++round) {
    if (!std::isnan(way.byRound[round]) && !std::isnan(floor.byRound[round])) {
      added.push_back(way.byRound[round] - floor.byRound[round]);
    }
  }
  return added;
}

void compareRounds(const std::string& what, const Way& way, const Way& floor,
                   std::optional<double> goal = {}) {
  const std::vector<double> added = roundsOver(way, floor);
  const double middle = median(added);
  std::printf("  %-52s %9.2f ms  middle half %6.2f to %6.2f ms", what.c_str(), middle,
              quantile(added, 0.25), quantile(added, 0.75));
  if (goal) std::printf("  (goal at most %.0f ms: %s)", *goal, middle <= *goal ? "met" : "over");
  std::printf("\n");
}

void compare(const std::string& what, double value, double floor, double goal) {
  const double added = value - floor;
  std::printf("  %-52s %9.2f ms  (goal at most %.0f ms: %s)\n", what.c_str(), added, goal,
              added <= goal ? "met" : "over");
}

void show(const Way& way) {
  std::printf("%-11s %-40s %7.2f ms %6.2f ms %7.2f ms %7.2f ms %9.3f ms  %s\n",
              way.name.c_str(), way.what, median(given(way.byRound)),
              lowest(given(way.byRound)), highest(given(way.byRound)), median(way.fromCreation), median(way.createSurface),
              way.failures > 0 ? (way.surface + ", failed " + std::to_string(way.failures) +
                                  "x: " + way.lastFailure).c_str()
                               : way.surface.c_str());
}

// The ways of one build of texlift.
struct Build {
  fs::path from;
  int module = -1, launcher = -1, dropIn = -1;  // in the list of ways; -1: its file is missing
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 31;
  const fs::path bin = ownFolder();
  std::vector<Build> builds;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--from" && i + 1 < argc) {
      builds.push_back({fs::absolute(argv[++i])});
    } else if (argument.rfind("--benchmark_", 0) != 0) {
      std::fprintf(stderr, "usage: startup_bench [--runs N] [--from FOLDER]...\n");
      return 2;
    }
  }
  if (builds.empty()) builds.push_back({fs::exists(bin / "as-shipped") ? bin / "as-shipped" : bin});
  wchar_t temporary[MAX_PATH];
  GetTempPathW(MAX_PATH, temporary);
  const fs::path scratch =
      fs::path(temporary) / ("texlift-startup-" + std::to_string(GetCurrentProcessId()));
  const fs::path game = bin / "startup_game.exe";
  const std::wstring plain = L" startup_game.exe plain";

  // The floors, in a folder without texlift.
  std::vector<Way> ways;
  const fs::path floor = gameFolder(scratch / "floor", game, L"startup_game.exe");
  copyInto(bin / "startup_starter.exe", floor);
  ways.emplace_back("alone", "the game on the system's ddraw.dll");
  ways.back().command = quoted(floor / "startup_game.exe") + L" plain";
  ways.back().folder = floor;
  ways.emplace_back("starter", "started by a starter that only waits");
  ways.back().command = quoted(floor / "startup_starter.exe") + plain;
  ways.back().folder = floor;

  for (std::size_t b = 0; b < builds.size(); ++b) {
    Build& build = builds[b];
    const std::string mark = builds.size() > 1 ? " " + std::to_string(b + 1) : "";
    const fs::path folder = scratch / ("build " + std::to_string(b + 1));
    if (!fs::exists(build.from / "texlift.dll")) continue;
    const fs::path games = gameFolder(folder / "game", game, L"startup_game.exe");
    copyInto(build.from / "texlift.dll", games);
    build.module = static_cast<int>(ways.size());
    ways.emplace_back("module" + mark, "the game loading texlift.dll in main");
    ways.back().command = quoted(games / "startup_game.exe") + L" module";
    ways.back().folder = games;
    if (fs::exists(build.from / "texlift-launch.exe")) {
      copyInto(build.from / "texlift-launch.exe", games);
      build.launcher = static_cast<int>(ways.size());
      ways.emplace_back("launcher" + mark, "started through texlift-launch.exe");
      ways.back().command = quoted(games / "texlift-launch.exe") + plain;
      ways.back().folder = games;
    }
    if (fs::exists(build.from / "drop-in" / "ddraw.dll")) {
      const fs::path dropIn = gameFolder(folder / "drop-in", game, kDropInGame);
      copyInto(build.from / "texlift.dll", dropIn);
      copyInto(build.from / "drop-in" / "ddraw.dll", dropIn);
      build.dropIn = static_cast<int>(ways.size());
      ways.emplace_back("drop-in" + mark, "the drop-in ddraw.dll beside the game");
      ways.back().command = quoted(dropIn / kDropInGame) + L" plain";
      ways.back().folder = dropIn;
    }
  }

  const DropInOverride override;
  const fs::path result = scratch / "result.txt";
  std::printf("startup_bench: %d runs of each way, interleaved\n", runs);
  for (std::size_t b = 0; b < builds.size(); ++b) {
    std::printf("  texlift%s from %s%s\n",
                builds.size() > 1 ? (" " + std::to_string(b + 1)).c_str() : "",
                builds[b].from.string().c_str(),
                builds[b].module < 0 ? " (no texlift.dll there)" : "");
  }
  std::fflush(stdout);
  // One start of each way first, uncounted: the files reach the cache, Wine's server
  // settles.
  for (Way& way : ways) runOnce(way, result, false);
  const std::size_t count = ways.size();
  for (int run = 0; run < runs; ++run) {
    for (Way& way : ways) way.byRound.push_back(std::nan(""));
    for (std::size_t step = 0; step < count; ++step) {
      // Each way in every place of the order in turn.
      runOnce(ways[(static_cast<std::size_t>(run) + step) % count], result, true);
    }
  }

  std::printf("\n%-11s %-40s %10s %9s %10s %10s %12s  %s\n", "way", "", "to surface",
              "lowest", "highest", "from game", "CreateSurf.", "surface");
  for (const Way& way : ways) show(way);
  std::printf("\nset against their floors, the median of the rounds' differences:\n");
  const Way& alone = ways[0];
  const Way& starter = ways[1];
  const double aloneSurface = median(alone.createSurface);
  compareRounds("the starter's road, over the game alone", starter, alone);
  for (const Build& build : builds) {
    if (build.module >= 0) {
      compareRounds(ways[build.module].name + ": over the game alone", ways[build.module], alone, 20);
    }
    if (build.launcher >= 0) {
      compareRounds(ways[build.launcher].name + ": over the starter's road", ways[build.launcher],
                    starter, 20);
    }
    if (build.dropIn >= 0) {
      compareRounds(ways[build.dropIn].name + ": over the game alone", ways[build.dropIn], alone);
    }
    for (const int i : {build.module, build.launcher, build.dropIn}) {
      if (i < 0) continue;
      compare(ways[i].name + ": first CreateSurface over alone's",
              median(ways[i].createSurface), aloneSurface, 2);
    }
  }

  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return 0;
}
