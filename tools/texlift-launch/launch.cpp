// texlift-launch GAME.exe [ARGS...]: starts the game with ddraw.dll and then texlift.dll
// loaded into it before the game's own code runs, and gives back the game's exit status.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "start_stub.h"

namespace {

constexpr int kLaunchFailed = 2;

int fail(const std::string& message) {
  std::fprintf(stderr, "texlift-launch: %s\n", message.c_str());
  return kLaunchFailed;
}

// The command line after the launcher's own name, exactly as it was typed.
const char* gameCommandLine() {
  const char* p = GetCommandLineA();
  if (*p == '"') {
    ++p;
    while (*p != '\0' && *p != '"') ++p;
    if (*p == '"') ++p;
  } else {
    while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

std::string firstToken(const char* line) {
  std::string token;
  bool quoted = false;
  for (const char* p = line; *p != '\0'; ++p) {
    if (*p == '"') quoted = !quoted;
    else if (!quoted && (*p == ' ' || *p == '\t')) break;
    else token += *p;
  }
  return token;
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

struct BasicInformation {  // PROCESS_BASIC_INFORMATION
  LONG exitStatus;
  void* peb;
  ULONG_PTR affinity;
  LONG priority;
  ULONG_PTR processId;
  ULONG_PTR parentId;
};
using QueryProcess = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);

template <typename T>
bool readFrom(HANDLE process, std::uint32_t address, T& value) {
  SIZE_T read = 0;
  return ReadProcessMemory(process, reinterpret_cast<const void*>(static_cast<UINT_PTR>(address)),
                           &value, sizeof value, &read) && read == sizeof value;
}

bool writeInto(HANDLE process, std::uint32_t address, const void* bytes, std::size_t size) {
  SIZE_T written = 0;
  return WriteProcessMemory(process, reinterpret_cast<void*>(static_cast<UINT_PTR>(address)), bytes,
                            size, &written) && written == size;
}

std::uint32_t kernelRoutine(const char* name) {
  return static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), name))));
}

// Puts the start stub into the suspended game and its entry point's jump to it.
std::string prepare(HANDLE process, const std::string& module) {
  const auto query = reinterpret_cast<QueryProcess>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
  BasicInformation information{};
  if (query == nullptr || query(process, 0, &information, sizeof information, nullptr) != 0) {
    return "cannot inspect the game's process";
  }
  const auto peb = static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(information.peb));
  std::uint32_t image = 0, headers = 0, entryOffset = 0;
  if (!readFrom(process, peb + 8, image) || !readFrom(process, image + 0x3C, headers) ||
      !readFrom(process, image + headers + 0x28, entryOffset) || entryOffset == 0) {
    return "cannot find the game's entry point";
  }
  launch::StubPlan plan{};
  plan.entry = image + entryOffset;
  if (!readFrom(process, plan.entry, plan.entryBytes)) return "cannot read the game's entry point";
  void* memory = VirtualAllocEx(process, nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
  if (memory == nullptr) return "cannot make room in the game's process";
  plan.base = static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(memory));
  plan.directDraw = "ddraw.dll";
  plan.module = module.c_str();
  plan.loadLibrary = kernelRoutine("LoadLibraryA");
  plan.virtualProtect = kernelRoutine("VirtualProtect");
  plan.flushInstructionCache = kernelRoutine("FlushInstructionCache");
  plan.exitProcess = kernelRoutine("ExitProcess");
  const std::vector<std::uint8_t> stub = launch::buildStartStub(plan);
  if (!writeInto(process, plan.base, stub.data(), stub.size())) return "cannot write into the game";

  std::uint8_t jump[launch::kEntryBytes] = {0xE9};
  const std::uint32_t relative = launch::stubCode(plan) - (plan.entry + 5);
  std::memcpy(jump + 1, &relative, 4);
  DWORD old = 0;
  void* entry = reinterpret_cast<void*>(static_cast<UINT_PTR>(plan.entry));
  if (!VirtualProtectEx(process, entry, sizeof jump, PAGE_EXECUTE_READWRITE, &old)) {
    return "cannot change the game's entry point";
  }
  const bool written = writeInto(process, plan.entry, jump, sizeof jump);
  VirtualProtectEx(process, entry, sizeof jump, old, &old);
  FlushInstructionCache(process, entry, sizeof jump);
  return written ? std::string() : "cannot change the game's entry point";
}

}  // namespace

int main() {
  const char* commandLine = gameCommandLine();
  if (*commandLine == '\0' || std::strcmp(commandLine, "--help") == 0) {
    std::fputs(
        "usage: texlift-launch GAME.exe [ARGUMENTS...]\n"
        "\n"
        "Starts the game with ddraw.dll and then texlift.dll loaded into it before the\n"
        "game's own code runs, in the current working directory, with the arguments given.\n"
        "texlift.dll is taken from the game's folder, else from texlift-launch's own.\n"
        "The exit status is the game's; 2 when the game cannot be started.\n",
        *commandLine == '\0' ? stderr : stdout);
    return *commandLine == '\0' ? kLaunchFailed : 0;
  }
  const std::string game = firstToken(commandLine);
  if (!isFile(game)) return fail("cannot find the game '" + game + "'");
  std::string module = fullPath(folderOf(fullPath(game)) + "texlift.dll");
  if (!isFile(module)) {
    const std::string beside = fullPath(launcherFolder() + "texlift.dll");
    if (!isFile(beside)) {
      return fail("cannot find texlift.dll beside the game (" + module + ") or beside "
                  "texlift-launch (" + beside + ")");
    }
    module = beside;
  }

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  std::string line = commandLine;
  if (!CreateProcessA(game.c_str(), &line[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr,
                      nullptr, &startup, &started)) {
    return fail("cannot start '" + game + "' (error " + std::to_string(GetLastError()) + ")");
  }
  const std::string problem = prepare(started.hProcess, module);
  if (!problem.empty()) {
    TerminateProcess(started.hProcess, kLaunchFailed);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return fail(problem);
  }
  ResumeThread(started.hThread);
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(started.hProcess, &status);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  if (status == launch::kDirectDrawDidNotLoad) return fail("the game could not load ddraw.dll");
  if (status == launch::kModuleDidNotLoad) return fail("the game could not load " + module);
  return static_cast<int>(status);
}
