#include "say.h"

#include <windows.h>

namespace launch {
namespace {

// A GUI program started without streams gets no handle, or one of no known kind.
bool usable(HANDLE stream) {
  return stream != nullptr && stream != INVALID_HANDLE_VALUE &&
         GetFileType(stream) != FILE_TYPE_UNKNOWN;
}

void say(DWORD stream, const std::string& line, const std::string& boxText, UINT icon) {
  const HANDLE handle = GetStdHandle(stream);
  if (usable(handle)) {
    DWORD written = 0;
    WriteFile(handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    return;
  }
  MessageBoxA(nullptr, boxText.c_str(), "texlift-launch", MB_OK | icon);
}

}  // namespace

void tell(const std::string& text) { say(STD_OUTPUT_HANDLE, text, text, MB_ICONINFORMATION); }

void complain(const std::string& text) {
  say(STD_ERROR_HANDLE, "texlift-launch: " + text + "\n", text, MB_ICONERROR);
}

}  // namespace launch
