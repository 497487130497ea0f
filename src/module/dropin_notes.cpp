#include "module/dropin_notes.h"

#include <windows.h>

#include "log/texlift_log.h"

void logDropInNotes() {
  static wchar_t notes[4096];
  const DWORD length = GetEnvironmentVariableW(TEXLIFT_NOTES_VARIABLE, notes, 4096);
  if (length == 0 || length >= 4096) return;
  for (DWORD at = 0; at < length;) {
    DWORD end = at;
    while (end < length && notes[end] != L'\n') ++end;
    char line[1024];
    const int size = WideCharToMultiByte(CP_UTF8, 0, notes + at, static_cast<int>(end - at),
                                         line, sizeof line - 1, nullptr, nullptr);
    line[size > 0 ? size : 0] = '\0';
    logEvent("%s", line);
    at = end + 1;
  }
}
