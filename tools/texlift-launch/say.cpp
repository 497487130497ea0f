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

// user32 is loaded only for a box: loading it at start costs every launch tens of
// milliseconds.
void showBox(const std::wstring& text, UINT icon) {
  using MessageBoxFunction = int(WINAPI*)(HWND, const wchar_t*, const wchar_t*, UINT);
  const HMODULE user = LoadLibraryW(L"user32.dll");
  if (user == nullptr) return;
  const auto box = reinterpret_cast<MessageBoxFunction>(
      reinterpret_cast<void*>(GetProcAddress(user, "MessageBoxW")));
  if (box != nullptr) box(nullptr, text.c_str(), L"texlift-launch", MB_OK | icon);
}

void say(DWORD stream, const std::wstring& line, const std::wstring& boxText, UINT icon) {
  if (inBoxes) {
    showBox(boxText, icon);
    return;
  }
  const HANDLE to = GetStdHandle(stream);
  DWORD written = 0;
  // A console shows every character; a pipe or a file gets UTF-8.
  if (DWORD mode = 0; GetConsoleMode(to, &mode)) {
    std::wstring text;
    for (const wchar_t c : line) text += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    WriteConsoleW(to, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  const std::string bytes = toUtf8(line);
  WriteFile(to, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

}  // namespace

std::wstring fromUtf8(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], length);
  return wide;
}

std::string toUtf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, &bytes[0], length, nullptr, nullptr);
  }
  return bytes;
}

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

void tell(const std::wstring& text) { say(STD_OUTPUT_HANDLE, text, text, MB_ICONINFORMATION); }

void complain(const std::wstring& text) {
  say(STD_ERROR_HANDLE, L"texlift-launch: " + text + L"\n", text, MB_ICONERROR);
}

void report(const std::wstring& text) {
  say(STD_ERROR_HANDLE, L"texlift-launch: " + text + L"\n", text, MB_ICONWARNING);
}

}  // namespace launch
