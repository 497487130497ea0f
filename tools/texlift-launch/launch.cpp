// texlift-launch [--here] [--dump] GAME.exe [ARGS...]: starts the game with ddraw.dll and
// then texlift.dll (--dump: texlift-dump.dll) loaded before the game's own code runs, in its
// own folder (--here: the current one), and gives back the game's exit status.
#include <windows.h>

#include <string>

#include "entry_patch.h"
#include "platform/in_folder_of.h"
#include "platform/texlift_names.h"
#include "say.h"
#include "start_stub.h"

namespace {

constexpr int kLaunchFailed = 2;

constexpr const wchar_t* kUsage =
    L"usage: texlift-launch [--here] [--dump] GAME.exe [ARGUMENTS...]";

constexpr const wchar_t* kHelp =
    L"usage: texlift-launch [--here] [--dump] GAME.exe [ARGUMENTS...]\n"
    L"\n"
    L"Starts the game with ddraw.dll and then texlift.dll loaded into it before the\n"
    L"game's own code runs, with the arguments given, exactly as typed. The game runs in\n"
    L"its own folder, where its textures folder is, as it does when started from Explorer.\n"
    L"texlift.dll is taken from the game's folder, else from texlift-launch's own.\n"
    L"When texlift stops the game, texlift-launch tells why, from texlift.log.\n"
    L"\n"
    L"  --here        run the game in the current folder instead\n"
    L"  --dump        load texlift-dump.dll instead, which writes out the game's textures\n"
    L"  -h, --help    show this help\n"
    L"  --version     show texlift-launch's version\n"
    L"\n"
    L"The exit status is the game's; 2 when the game cannot be started, with the reason.\n";

int fail(const std::wstring& message) {
  launch::complain(message);
  return kLaunchFailed;
}

const wchar_t* skipBlanks(const wchar_t* p) {
  while (*p == L' ' || *p == L'\t') ++p;
  return p;
}

// The first word of the line, quotes taken off; p is moved past it and the blanks after it.
std::wstring takeToken(const wchar_t*& p) {
  std::wstring token;
  bool quoted = false;
  for (; *p != L'\0'; ++p) {
    if (*p == L'"') quoted = !quoted;
    else if (!quoted && (*p == L' ' || *p == L'\t')) break;
    else token += *p;
  }
  p = skipBlanks(p);
  return token;
}

struct Request {
  bool help = false;
  bool version = false;
  bool here = false;
  bool dump = false;
  std::wstring unknown;  // an option of ours that we do not know
  std::wstring game;
  const wchar_t* gameLine = L"";  // from the game's name on, as it was typed
};

// The launcher's own options come first; everything from the game's name on is the game's.
Request readCommandLine() {
  const wchar_t* p = GetCommandLineW();
  takeToken(p);  // the launcher's own name
  Request request;
  for (;;) {
    const wchar_t* start = p;
    const std::wstring token = takeToken(p);
    if (token == L"-h" || token == L"--help") {
      request.help = true;
    } else if (token == L"--version") {
      request.version = true;
    } else if (token == L"--here") {
      request.here = true;
    } else if (token == L"--dump") {
      request.dump = true;
    } else if (token.size() > 1 && token[0] == L'-') {
      request.unknown = token;
      return request;
    } else {
      request.game = token;
      request.gameLine = start;
      return request;
    }
  }
}

bool isFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring fullPath(const std::wstring& path) {
  wchar_t full[MAX_PATH];
  const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  return length == 0 || length >= MAX_PATH ? path : std::wstring(full, length);
}

std::wstring folderOf(const std::wstring& path) {
  return path.substr(0, platform::folderLength(path.c_str()));
}

// Empty when it does not fit in MAX_PATH.
std::wstring inFolderOf(const std::wstring& path, const wchar_t* name) {
  wchar_t joined[MAX_PATH];
  return platform::inFolderOf(path.c_str(), name, joined, MAX_PATH) ? joined : std::wstring();
}

bool endsWith(const std::wstring& text, const wchar_t* tail) {
  const std::size_t length = std::wstring(tail).size();
  return text.size() >= length && lstrcmpiW(text.c_str() + text.size() - length, tail) == 0;
}

std::wstring launcherPath() {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return std::wstring(self, length);
}

std::wstring currentFolder() {
  wchar_t folder[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
  return length == 0 || length >= MAX_PATH ? std::wstring(L".") : std::wstring(folder, length);
}

std::wstring systemMessage(DWORD error) {
  wchar_t text[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, error, 0, text, 512, nullptr);
  while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' ||
                        text[length - 1] == L' ' || text[length - 1] == L'.')) {
    --length;
  }
  const std::wstring number = L"error " + std::to_wstring(error);
  return length == 0 ? number : number + L": " + std::wstring(text, length);
}

// The game as typed, or with .exe added, as the Command Prompt finds it.
std::wstring findGame(const std::wstring& typed, std::wstring& lookedFor) {
  const std::wstring game = fullPath(typed);
  lookedFor = game;
  if (isFile(game)) return game;
  if (!endsWith(game, L".exe")) {
    lookedFor += L" and " + game + L".exe";
    if (isFile(game + L".exe")) return game + L".exe";
  }
  return {};
}

// The module beside the game, else beside the launcher; empty, and where it looked, when
// neither holds it.
std::wstring findModule(const std::wstring& game, const wchar_t* name, std::wstring& lookedIn) {
  const std::wstring module = fullPath(inFolderOf(game, name));
  if (isFile(module)) return module;
  const std::wstring beside = fullPath(inFolderOf(launcherPath(), name));
  if (isFile(beside)) return beside;
  lookedIn = lstrcmpiW(module.c_str(), beside.c_str()) == 0
                 ? L"in " + folderOf(module)
                 : L"beside the game (" + module + L") or beside texlift-launch (" + beside + L")";
  return {};
}

// The lines of texlift.log in the folder the game ran in that tell why texlift stopped the
// game, if the log was written since the launch.
std::wstring stopsInLog(const std::wstring& folder, const FILETIME& launched) {
  const std::wstring path = folder + (folder.empty() || folder.back() == L'\\' ? L"" : L"\\") +
                            L"" TEXLIFT_LOG_FILE;
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  FILETIME written{};
  std::string text(64 * 1024, '\0');
  DWORD read = 0;
  const bool fresh = GetFileTime(file, nullptr, nullptr, &written) &&
                     CompareFileTime(&written, &launched) >= 0 &&
                     ReadFile(file, &text[0], static_cast<DWORD>(text.size()), &read, nullptr);
  CloseHandle(file);
  if (!fresh) return {};
  text.resize(read);
  std::wstring stops;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (const char* stop = texlift_names::stopOf(line.c_str())) {
      stops += launch::fromUtf8(stop) + L"\n";
    }
    at = end + 1;
  }
  if (stops.empty()) return {};
  return L"texlift stopped the game on " + stops + L"(" + path + L" tells all it found)";
}

// A moment before the launch, in the file system's terms; FAT keeps times to 2 seconds.
FILETIME launchTime() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER value{};
  value.LowPart = now.dwLowDateTime;
  value.HighPart = now.dwHighDateTime;
  value.QuadPart -= 2 * 10000000ULL;
  return {value.LowPart, value.HighPart};
}

}  // namespace

int main() {
  launch::chooseWhereToSpeak();
  const Request request = readCommandLine();
  if (request.help) {
    launch::tell(kHelp);
    return 0;
  }
  if (request.version) {
    launch::tell(L"texlift-launch " TEXLIFT_VERSION "\n");
    return 0;
  }
  if (!request.unknown.empty()) {
    return fail(L"unknown option '" + request.unknown + L"'; texlift-launch --help tells more");
  }
  if (request.game.empty()) return fail(std::wstring(L"no game given\n") + kUsage);
  std::wstring lookedFor;
  const std::wstring game = findGame(request.game, lookedFor);
  if (game.empty()) {
    // A full path typed is named once.
    if (lookedFor.rfind(request.game + L" ", 0) == 0 || lookedFor == request.game) {
      return fail(L"cannot find the game " + lookedFor);
    }
    return fail(L"cannot find the game '" + request.game + L"' (looked for " + lookedFor + L")");
  }
  // CreateProcess would start the Command Prompt for it, and the module would go there.
  if (endsWith(game, L".bat") || endsWith(game, L".cmd")) {
    return fail(game + L" is a batch file: texlift-launch starts the game's program itself, "
                L"so give it the .exe that the batch file starts");
  }
  const wchar_t* const moduleName = texlift_names::kModuleFilesWide[request.dump ? 1 : 0];
  std::wstring lookedIn;
  const std::wstring module = findModule(game, moduleName, lookedIn);
  if (module.empty()) return fail(L"cannot find " + std::wstring(moduleName) + L" " + lookedIn);
  const std::wstring folder = request.here ? currentFolder() : folderOf(game);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  std::wstring line = request.gameLine;
  const FILETIME launched = launchTime();
  // The module's log says which road brought it in (src/module/road_in.h).
  SetEnvironmentVariableW(L"" TEXLIFT_ROAD_VARIABLE_NAME, L"launcher");
  if (!CreateProcessW(game.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                      folder.c_str(), &startup, &started)) {
    const DWORD error = GetLastError();
    const std::wstring in = request.here ? L" in " + folder : L"";
    return fail(L"cannot start " + game + in + L" (" + systemMessage(error) + L")");
  }
  const std::wstring problem = launch::patchEntryPoint(started.hProcess, module);
  if (!problem.empty()) {
    TerminateProcess(started.hProcess, kLaunchFailed);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return fail(problem + L" (" + game + L")");
  }
  ResumeThread(started.hThread);
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(started.hProcess, &status);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  if (status == launch::kDirectDrawDidNotLoad) {
    return fail(L"the game could not load ddraw.dll (looked for in " + folderOf(game) +
                L" and then in the system's folders)");
  }
  if (status == launch::kModuleDidNotLoad) return fail(L"the game could not load " + module);
  // A fatal stop ends the game with EXIT_FAILURE.
  if (status == 1) {
    if (const std::wstring stops = stopsInLog(folder, launched); !stops.empty()) {
      launch::report(stops);
    }
  }
  return static_cast<int>(status);
}
