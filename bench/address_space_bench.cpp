// How much of a game's address space goes to enlarged textures, and whether the game still
// has room for its own work afterwards: the usage game, a 2 GiB build and a large-address-
// aware one, loads textures until texlift stops enlarging them, then asks for a 256 MiB
// buffer and makes more textures at its own size. The floor is the same game without
// texlift making what texlift would make of each texture, the 1024x1024 surface and the
// 256x256 view beside it, until DirectDraw refuses one: what fits.
//
//   address_space_bench [--runs N]
//   Arguments of the other benchmarks (--benchmark_...) are ignored.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

fs::path ownFolder() {
  wchar_t path[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  return fs::path(std::wstring(path, length)).parent_path();
}

// The game's standard output, or empty where it did not end in a minute.
std::string play(const fs::path& folder, const fs::path& game, const std::wstring& arguments) {
  const fs::path output = folder / "output.txt";
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE file = CreateFileW(output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = file;
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  std::wstring line = L"\"" + game.wstring() + L"\" " + arguments;
  const BOOL made = CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr,
                                   folder.c_str(), &startup, &started);
  CloseHandle(file);
  if (!made) return "";
  const bool ended = WaitForSingleObject(started.hProcess, 60000) == WAIT_OBJECT_0;
  if (!ended) {
    TerminateProcess(started.hProcess, 9);
    WaitForSingleObject(started.hProcess, INFINITE);
  }
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  if (!ended) return "";
  std::ifstream in(output, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int number(const std::string& output, const char* pattern) {
  std::smatch found;
  return std::regex_search(output, found, std::regex(pattern)) ? std::stoi(found[1]) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
  }
  const fs::path here = ownFolder();
  const fs::path folder = fs::temp_directory_path() / "texlift-address-space-bench";
  fs::create_directories(folder / "textures");
  std::ofstream(folder / "textures" / "config.cfg") << "1 = none.bmp\n";
  const std::wstring module = L"\"" + (here / "texlift.dll").wstring() + L"\"";
  const struct {
    const char* name;
    const wchar_t* game;
    double target;
  } games[] = {{"2 GiB", L"address_space_game.exe", 0.8},
               {"large-address-aware", L"address_space_game_large.exe", 0.9}};
  std::printf("%-20s %5s %8s %6s %6s %-8s %-8s %s\n", "game", "fits", "enlarged", "share",
              "target", "buffer", "new", "later textures");
  int status = 0;
  for (const auto& game : games) {
    for (int run = 0; run < runs; ++run) {
      const std::string fits = play(folder, here / game.game, L"- 7 fit .");
      const std::string room = play(folder, here / game.game, module + L" 7 room .");
      const int fit = number(fits, "fit ([0-9]+)");
      const int enlarged = number(room, "loaded [0-9]+, enlarged ([0-9]+)");
      const int later = number(room, "later textures ([0-9]+) of");
      if (fit <= 0 || enlarged < 0) {
        std::printf("%-20s no figures:\n%s%s", game.name, fits.c_str(), room.c_str());
        status = 1;
        continue;
      }
      const double share = static_cast<double>(enlarged) / fit;
      const bool buffer = room.find("VirtualAlloc of 256 MiB got") != std::string::npos;
      const bool fresh = room.find("new of 256 MiB got") != std::string::npos;
      std::printf("%-20s %5d %8d %6.3f %6.2f %-8s %-8s %d of 128%s\n", game.name, fit, enlarged,
                  share, game.target, buffer ? "got" : "refused", fresh ? "got" : "refused",
                  later, share >= game.target ? "" : "  (below the target)");
    }
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return status;
}
