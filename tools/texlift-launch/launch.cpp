// texlift-launch [--here] GAME.exe [ARGS...]: starts the game with ddraw.dll and then
// texlift.dll loaded into it before the game's own code runs, in the game's own folder, and
// gives back the game's exit status.
#include <windows.h>

#include <string>

#include "entry_patch.h"
#include "say.h"
#include "start_stub.h"

namespace {

constexpr int kLaunchFailed = 2;

constexpr const char* kHelp =
    "usage: texlift-launch [--here] GAME.exe [ARGUMENTS...]\n"
    "\n"
    "Starts the game with ddraw.dll and then texlift.dll loaded into it before the\n"
    "game's own code runs, with the arguments given, exactly as typed. The game runs in\n"
    "its own folder, where its textures folder is, as it does when started from Explorer.\n"
    "texlift.dll is taken from the game's folder, else from texlift-launch's own.\n"
    "\n"
    "  --here        run the game in the current folder instead\n"
    "  -h, --help    show this help\n"
    "  --version     show texlift-launch's version\n"
    "\n"
    "The exit status is the game's; 2 when the game cannot be started, with the reason.\n";

int fail(const std::string& message) {
  launch::complain(message);
  return kLaunchFailed;
}

const char* skipBlanks(const char* p) {
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

// The first word of the line, quotes taken off; p is moved past it and the blanks after it.
std::string takeToken(const char*& p) {
  std::string token;
  bool quoted = false;
  for (; *p != '\0'; ++p) {
    if (*p == '"') quoted = !quoted;
    else if (!quoted && (*p == ' ' || *p == '\t')) break;
    else token += *p;
  }
  p = skipBlanks(p);
  return token;
}

struct Request {
  bool help = false;
  bool version = false;
  bool here = false;
  std::string unknown;  // an option of ours that we do not know
  std::string game;
  const char* gameLine = "";  // from the game's name on, as it was typed
};

// The launcher's own options come first; everything from the game's name on is the game's.
Request readCommandLine() {
  const char* p = GetCommandLineA();
  takeToken(p);  // the launcher's own name
  Request request;
  for (;;) {
    const char* start = p;
    const std::string token = takeToken(p);
    if (token == "-h" || token == "--help") {
      request.help = true;
    } else if (token == "--version") {
      request.version = true;
    } else if (token == "--here") {
      request.here = true;
    } else if (token.size() > 1 && token[0] == '-') {
      request.unknown = token;
      return request;
    } else {
      request.game = token;
      request.gameLine = start;
      return request;
    }
  }
}

bool isFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string fullPath(const std::string& path) {
  char full[MAX_PATH];
  const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  return length == 0 || length >= sizeof full ? path : std::string(full, length);
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string launcherFolder() {
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  return folderOf(std::string(self, length));
}

std::string currentFolder() {
  char folder[MAX_PATH];
  const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
  return length == 0 || length >= sizeof folder ? std::string(".") : std::string(folder, length);
}

std::string systemMessage(DWORD error) {
  char text[512];
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                nullptr, error, 0, text, sizeof text, nullptr);
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' ||
                        text[length - 1] == ' ' || text[length - 1] == '.')) {
    --length;
  }
  const std::string number = "error " + std::to_string(error);
  return length == 0 ? number : number + ": " + std::string(text, length);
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
    launch::tell("texlift-launch " TEXLIFT_VERSION "\n");
    return 0;
  }
  if (!request.unknown.empty()) {
    return fail("unknown option '" + request.unknown + "'; texlift-launch --help tells more");
  }
  if (request.game.empty()) {
    return fail("no game given\nusage: texlift-launch [--here] GAME.exe [ARGUMENTS...]");
  }
  const std::string game = fullPath(request.game);
  if (!isFile(game)) {
    return fail("cannot find the game '" + request.game + "' (looked for " + game + ")");
  }
  std::string module = fullPath(folderOf(game) + "texlift.dll");
  if (!isFile(module)) {
    const std::string beside = fullPath(launcherFolder() + "texlift.dll");
    if (!isFile(beside)) {
      return fail("cannot find texlift.dll beside the game (" + module + ") or beside "
                  "texlift-launch (" + beside + ")");
    }
    module = beside;
  }
  const std::string folder = request.here ? currentFolder() : folderOf(game);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  std::string line = request.gameLine;
  if (!CreateProcessA(game.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                      folder.c_str(), &startup, &started)) {
    const DWORD error = GetLastError();
    return fail("cannot start " + game + " in " + folder + " (" + systemMessage(error) + ")");
  }
  const std::string problem = launch::patchEntryPoint(started.hProcess, module);
  if (!problem.empty()) {
    TerminateProcess(started.hProcess, kLaunchFailed);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return fail(problem + " (" + game + ")");
  }
  ResumeThread(started.hThread);
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(started.hProcess, &status);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  if (status == launch::kDirectDrawDidNotLoad) {
    return fail("the game could not load ddraw.dll (looked for in " + folderOf(game) +
                " and then in the system's folders)");
  }
  if (status == launch::kModuleDidNotLoad) return fail("the game could not load " + module);
  return static_cast<int>(status);
}
