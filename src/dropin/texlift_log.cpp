/*
 * Appends two lines to texlift.log: the session's local time and current folder, then why the game
 * runs without texlift. Each line is gathered in a fixed UTF-16 buffer and written as UTF-8 in one
 * call. If the log cannot be opened, nothing is reported.
 */
#include "dropin/texlift_log.h"

#include <windows.h>

namespace dropin {
namespace {

// The module's width of a line, with room for a folder's path.
constexpr int kMostChars = 300 + MAX_PATH;

struct Line {
  wchar_t text[kMostChars];
  int length;

  void add(const wchar_t* part) {
    while (*part != L'\0' && length < kMostChars) text[length++] = *part++;
  }
  // Fills from the last digit back, so 7 in 2 digits gives 07. At most 10 digits fit beside the
  // terminator.
  void addNumber(unsigned value, int digits) {
    wchar_t figures[11];
    for (int i = digits - 1; i >= 0; --i, value /= 10) {
      figures[i] = static_cast<wchar_t>(L'0' + value % 10);
    }
    figures[digits] = L'\0';
    add(figures);
  }
};

void write(HANDLE file, const Line& line) {
  // A UTF-16 unit takes at most 3 bytes in UTF-8, so a full line fits, with 2 bytes left for CR
  // LF.
  char bytes[kMostChars * 3 + 2];
  int size = WideCharToMultiByte(CP_UTF8, 0, line.text, line.length, bytes, kMostChars * 3,
                                 nullptr, nullptr);
  if (size < 0) size = 0;
  bytes[size++] = '\r';
  bytes[size++] = '\n';
  DWORD written = 0;
  WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr);
}

}  // namespace

void logWithoutTexlift(const wchar_t* path, unsigned long error) {
  const HANDLE file = CreateFileA("texlift.log", GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;  // a folder that takes no file
  // OPEN_ALWAYS leaves the pointer at the start, where writing would go over earlier sessions.
  SetFilePointer(file, 0, nullptr, FILE_END);
  SYSTEMTIME now;
  GetLocalTime(&now);
  Line line;
  line.length = 0;
  line.add(L"texlift " TEXLIFT_VERSION ", session of ");
  line.addNumber(now.wYear, 4);
  line.add(L"-");
  line.addNumber(now.wMonth, 2);
  line.add(L"-");
  line.addNumber(now.wDay, 2);
  line.add(L" ");
  line.addNumber(now.wHour, 2);
  line.add(L":");
  line.addNumber(now.wMinute, 2);
  line.add(L":");
  line.addNumber(now.wSecond, 2);
  line.add(L", in ");
  wchar_t folder[MAX_PATH];
  // Zero means failure; a result above MAX_PATH means the buffer was too small.
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
  line.add(length > 0 && length < MAX_PATH ? folder : L"a folder it cannot name");
  write(file, line);
  line.length = 0;
  if (error == 0) {
    line.add(L"texlift.dll: not found beside the game (");
    line.add(path);
    line.add(L") nor put in by texlift-launch, so the game runs with its own textures");
  } else {
    line.add(L"texlift.dll: ");
    line.add(path);
    line.add(L" cannot be loaded (error ");
    unsigned digits = 1;
    // Error 126 goes 126, 12, 1 and gives 3 digits; the largest 32-bit value gives 10.
    for (unsigned long rest = error; rest >= 10; rest /= 10) ++digits;
    line.addNumber(static_cast<unsigned>(error), static_cast<int>(digits));
    line.add(L"), so the game runs with its own textures");
  }
  write(file, line);
  CloseHandle(file);
}

}  // namespace dropin
