#include "say.h"

#include <windows.h>

namespace launch {
namespace {

bool inBoxes = false;

bool usable(HANDLE stream) {
  return stream != nullptr && stream != INVALID_HANDLE_VALUE &&
         GetFileType(stream) != FILE_TYPE_UNKNOWN;
}

// Started from Explorer, a console program gets a console of its own, which closes with it.
bool consoleOfOurOwn() {
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) <= 1;
}

void say(DWORD stream, const std::string& line, const std::string& boxText, UINT icon) {
  if (inBoxes) {
    MessageBoxA(nullptr, boxText.c_str(), "texlift-launch", MB_OK | icon);
    return;
  }
  DWORD written = 0;
  WriteFile(GetStdHandle(stream), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
}

}  // namespace

void chooseWhereToSpeak() {
  const HANDLE errors = GetStdHandle(STD_ERROR_HANDLE);
  if (!usable(errors)) {
    inBoxes = true;
  } else if (GetFileType(errors) == FILE_TYPE_CHAR && consoleOfOurOwn()) {
    inBoxes = true;
    FreeConsole();
    for (const DWORD stream : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
      SetStdHandle(stream, nullptr);
    }
  }
}

void tell(const std::string& text) { say(STD_OUTPUT_HANDLE, text, text, MB_ICONINFORMATION); }

void complain(const std::string& text) {
  say(STD_ERROR_HANDLE, "texlift-launch: " + text + "\n", text, MB_ICONERROR);
}

}  // namespace launch
