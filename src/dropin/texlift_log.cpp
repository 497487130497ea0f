#include "dropin/texlift_log.h"

#include <windows.h>

#include "platform/texlift_names.h"

namespace dropin {

Line& Line::add(const wchar_t* part) {
  while (*part != L'\0' && length < kMostChars) text[length++] = *part++;
  return *this;
}

Line& Line::addNumber(unsigned long value, int digits) {
  if (digits == 0) {
    digits = 1;
    for (unsigned long rest = value; rest >= 10; rest /= 10) ++digits;
  }
  wchar_t figures[11];
  for (int i = digits - 1; i >= 0; --i, value /= 10) {
    figures[i] = static_cast<wchar_t>(L'0' + value % 10);
  }
  figures[digits] = L'\0';
  return add(figures);
}

namespace {

// A few lines: the chained DirectDraw and the system's, each found or not.
constexpr int kMostNotes = 4 * kMostChars;
wchar_t noted[kMostNotes + 1];
int notedLength = 0;

void write(HANDLE file, const wchar_t* text, int length) {
  char bytes[kMostChars * 3 + 2];
  int size = WideCharToMultiByte(CP_UTF8, 0, text, length, bytes, kMostChars * 3, nullptr,
                                 nullptr);
  if (size < 0) size = 0;
  bytes[size++] = '\r';
  bytes[size++] = '\n';
  DWORD written = 0;
  WriteFile(file, bytes, static_cast<DWORD>(size), &written, nullptr);
}

void write(HANDLE file, const Line& line) { write(file, line.text, line.length); }

}  // namespace

void note(const Line& line) {
  if (notedLength + line.length + 1 > kMostNotes) return;
  for (int i = 0; i < line.length; ++i) {
    // A line end inside a name would split the note in two.
    noted[notedLength++] = line.text[i] == L'\n' ? L' ' : line.text[i];
  }
  noted[notedLength++] = L'\n';
  noted[notedLength] = L'\0';
}

const wchar_t* notes() { return notedLength > 0 ? noted : nullptr; }

void logWithoutTexlift(const wchar_t* path, unsigned long error) {
  // Afresh, as texlift's own log is at each start: no texlift module writes it this time.
  const HANDLE file = CreateFileW(L"" TEXLIFT_LOG_FILE, GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;  // a folder that takes no file
  SYSTEMTIME now;
  GetLocalTime(&now);
  Line line;
  line.add(L"" TEXLIFT_SESSION_START TEXLIFT_VERSION TEXLIFT_SESSION_OF)
      .addNumber(now.wYear, 4).add(L"-").addNumber(now.wMonth, 2).add(L"-")
      .addNumber(now.wDay, 2).add(L" ").addNumber(now.wHour, 2).add(L":")
      .addNumber(now.wMinute, 2).add(L":").addNumber(now.wSecond, 2).add(L"" TEXLIFT_SESSION_IN);
  wchar_t folder[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, folder);
  line.add(length > 0 && length < MAX_PATH ? folder : L"a folder it cannot name");
  write(file, line);
  line.length = 0;
  if (error == 0) {
    line.add(L"texlift.dll: not found beside the game (").add(path)
        .add(L") nor put in by texlift-launch, so the game runs with its own textures");
  } else {
    line.add(L"texlift.dll: ").add(path).add(L" cannot be loaded (error ").addNumber(error)
        .add(L"), so the game runs with its own textures");
  }
  write(file, line);
  for (int at = 0; at < notedLength;) {
    int end = at;
    while (noted[end] != L'\n') ++end;
    write(file, noted + at, end - at);
    at = end + 1;
  }
  CloseHandle(file);
}

}  // namespace dropin
