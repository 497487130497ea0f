// The floor of the launcher's road in startup_bench: a starter that only starts the game
// and waits for it, with nothing of its own to load or to do.
//
//   startup_starter GAME [ARGUMENTS...]
#include <windows.h>

int main() {
  // The command line from the game's name on, as typed.
  wchar_t* line = GetCommandLineW();
  for (bool quoted = false; *line != L'\0'; ++line) {
    if (*line == L'"') quoted = !quoted;
    else if (!quoted && (*line == L' ' || *line == L'\t')) break;
  }
  while (*line == L' ' || *line == L'\t') ++line;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, line, nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &started)) {
    return 2;
  }
  WaitForSingleObject(started.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(started.hProcess, &status);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  return static_cast<int>(status);
}
