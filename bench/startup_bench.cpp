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
// the road's first process, to the return of the game's first CreateSurface.
//
//   startup_bench [--runs N] [--from FOLDER]
//   FOLDER holds texlift.dll, texlift-launch.exe and drop-in\ddraw.dll (default: this
//   program's own folder), so that another build of them can be measured the same way; a
//   way whose files are not there is left out. Arguments of the other benchmarks
//   (--benchmark_...) are ignored.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Way {
  Way(const char* name_, const char* what_) : name(name_), what(what_) {}
  const char* name;
  const char* what;
  std::vector<double> toSurface;      // ms, start of the road to the first surface
  std::vector<double> fromCreation;   // ms, the game's own process creation to it
  std::vector<double> createSurface;  // ms, the first CreateSurface alone
  std::wstring command;
  fs::path folder;
  int failures = 0;
  std::string lastFailure;
};

enum { kAlone, kModule, kStarter, kLauncher, kDropIn, kWays };

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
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
    way.toSurface.push_back(toSurface / 1000);
    way.fromCreation.push_back(fromCreation / 1000);
    way.createSurface.push_back(createSurface / 1000);
  }
  way.lastFailure = size;  // the first surface's size, which tells whether texlift was there
  return true;
}

void copyInto(const fs::path& file, const fs::path& folder) {
  fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing);
}

void writePack(const fs::path& folder) {
  fs::create_directories(folder / "textures");
  std::ofstream(folder / "textures" / "config.cfg") << "1 = none.bmp\n";
}

void compare(const char* what, double value, double floor, double goal) {
  const double added = value - floor;
  std::printf("  %-44s %9.2f ms  (goal at most %.0f ms: %s)\n", what, added, goal,
              added <= goal ? "met" : "over");
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 15;
  fs::path from = ownFolder();
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (argument == "--from" && i + 1 < argc) {
      from = fs::absolute(argv[++i]);
    } else if (argument.rfind("--benchmark_", 0) != 0) {
      std::fprintf(stderr, "usage: startup_bench [--runs N] [--from FOLDER]\n");
      return 2;
    }
  }
  const fs::path bin = ownFolder();
  wchar_t temporary[MAX_PATH];
  GetTempPathW(MAX_PATH, temporary);
  const fs::path scratch =
      fs::path(temporary) / ("texlift-startup-" + std::to_string(GetCurrentProcessId()));
  const fs::path gameFolder = scratch / "game";
  const fs::path dropInFolder = scratch / "drop-in";
  fs::create_directories(gameFolder);
  fs::create_directories(dropInFolder);
  copyInto(bin / "startup_game.exe", gameFolder);
  fs::copy_file(bin / "startup_game.exe", dropInFolder / kDropInGame);
  for (const fs::path& folder : {gameFolder, dropInFolder}) writePack(folder);
  copyInto(bin / "startup_starter.exe", gameFolder);

  Way ways[kWays] = {
      {"alone", "the game on the system's ddraw.dll"},
      {"module", "the game loading texlift.dll in main"},
      {"starter", "started by a starter that only waits"},
      {"launcher", "started through texlift-launch.exe"},
      {"drop-in", "the drop-in ddraw.dll beside the game"},
  };
  const std::wstring game = L"startup_game.exe";
  ways[kAlone].command = quoted(gameFolder / game) + L" plain";
  ways[kModule].command = quoted(gameFolder / game) + L" module";
  ways[kStarter].command = quoted(gameFolder / "startup_starter.exe") + L" " + game + L" plain";
  ways[kLauncher].command = quoted(gameFolder / "texlift-launch.exe") + L" " + game + L" plain";
  ways[kDropIn].command = quoted(dropInFolder / kDropInGame) + L" plain";
  for (Way& way : ways) way.folder = gameFolder;
  ways[kDropIn].folder = dropInFolder;

  bool present[kWays] = {true, true, true, true, true};
  if (fs::exists(from / "texlift.dll")) {
    copyInto(from / "texlift.dll", gameFolder);
    copyInto(from / "texlift.dll", dropInFolder);
  } else {
    present[kModule] = present[kLauncher] = present[kDropIn] = false;
  }
  if (fs::exists(from / "texlift-launch.exe")) {
    copyInto(from / "texlift-launch.exe", gameFolder);
  } else {
    present[kLauncher] = false;
  }
  if (fs::exists(from / "drop-in" / "ddraw.dll")) {
    fs::copy_file(from / "drop-in" / "ddraw.dll", dropInFolder / "ddraw.dll");
  } else {
    present[kDropIn] = false;
  }

  const DropInOverride override;
  const fs::path result = scratch / "result.txt";
  std::printf("startup_bench: %d runs of each way, interleaved; texlift from %s\n", runs,
              from.string().c_str());
  std::fflush(stdout);
  // One start of each way first, uncounted: the files reach the cache, Wine's server
  // settles.
  for (int i = 0; i < kWays; ++i) {
    if (present[i]) runOnce(ways[i], result, false);
  }
  for (int run = 0; run < runs; ++run) {
    for (int step = 0; step < kWays; ++step) {
      const int i = (run + step) % kWays;  // each way in every place of the order in turn
      if (present[i]) runOnce(ways[i], result, true);
    }
  }

  std::printf("\n%-9s %-40s %10s %9s %9s %10s %12s  %s\n", "way", "", "to surface", "lowest",
              "highest", "from game", "CreateSurf.", "surface");
  for (int i = 0; i < kWays; ++i) {
    const Way& way = ways[i];
    if (!present[i]) {
      std::printf("%-9s %-40s   (its files are not in that folder)\n", way.name, way.what);
      continue;
    }
    std::printf("%-9s %-40s %7.2f ms %6.2f ms %6.2f ms %7.2f ms %9.3f ms  %s\n", way.name,
                way.what, median(way.toSurface), lowest(way.toSurface), highest(way.toSurface),
                median(way.fromCreation), median(way.createSurface),
                way.failures > 0 ? ("failed " + std::to_string(way.failures) + "x: " +
                                    way.lastFailure).c_str()
                                 : way.lastFailure.c_str());
  }
  std::printf("\nmedians set against their floors:\n");
  const double alone = median(ways[kAlone].toSurface);
  const double aloneSurface = median(ways[kAlone].createSurface);
  if (present[kModule]) {
    compare("texlift at the game's start, over the game", median(ways[kModule].toSurface),
            alone, 20);
  }
  if (present[kLauncher]) {
    compare("the launcher's road, over the starter's", median(ways[kLauncher].toSurface),
            median(ways[kStarter].toSurface), 20);
  }
  for (const int i : {kModule, kLauncher, kDropIn}) {
    if (!present[i]) continue;
    const std::string what = std::string("first CreateSurface, ") + ways[i].name + ", over alone";
    compare(what.c_str(), median(ways[i].createSurface), aloneSurface, 2);
  }
  std::printf("  (the starter's road over the game alone: %.2f ms",
              median(ways[kStarter].toSurface) - alone);
  if (present[kDropIn]) {
    std::printf("; the drop-in over the game alone: %.2f ms",
                median(ways[kDropIn].toSurface) - alone);
  }
  std::printf(")\n");

  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  return 0;
}
