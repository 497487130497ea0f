#include "log/texlift_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "log/log_session.h"
#include "platform/files.h"
#include "platform/loader.h"
#include "platform/texlift_names.h"
#include "platform/threads.h"

// Constant-initialised: the module's first event comes while its globals are being built.
constinit log_detail::Session log_detail::session;

namespace {

using log_detail::kLineBytes;
using log_detail::kMostLines;
using log_detail::session;

void writeLine(const char* line) {
  std::fputs(line, session.file);
  std::fputc('\n', session.file);
  std::fflush(session.file);  // a fatal stop or a crash may follow
}

void start() {
  session.started = true;
  session.lines = 0;
  // One log a start of the game: the first texlift module begins it afresh. Every module
  // appends, so that one that comes after another adds to the log and neither writes over
  // the other's lines.
  const bool first = platform::firstTexliftInProcess();
  if (first) {
    if (std::FILE* fresh = std::fopen(TEXLIFT_LOG_FILE, "w")) std::fclose(fresh);
  }
  session.file = std::fopen(TEXLIFT_LOG_FILE, "a");
  if (session.file == nullptr || !first) return;
  char stamp[32] = "unknown time";
  const std::time_t now = std::time(nullptr);
  if (const std::tm* local = std::localtime(&now); local != nullptr) {
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", local);
  }
  char folder[260 * 3] = "";
  platform::currentDirectory(folder, sizeof folder);
  char line[kLineBytes + sizeof folder];
  std::snprintf(line, sizeof line,
                TEXLIFT_SESSION_START "%s" TEXLIFT_SESSION_OF "%s" TEXLIFT_SESSION_IN "%s",
                TEXLIFT_VERSION, stamp,
                folder[0] != '\0' ? folder : "a folder it cannot name");
  writeLine(line);
}

void formatLine(char (&line)[kLineBytes], const char* format, va_list arguments) {
  std::vsnprintf(line, sizeof line, format, arguments);
  line[std::strcspn(line, "\r\n")] = '\0';
}

}  // namespace

namespace {

// A line of the session; an event only once, and no more of them than the log holds, while
// a counted line is the caller's to keep unique and bounded.
void logLine(bool counted, const char* format, va_list arguments) {
  char line[kLineBytes];
  formatLine(line, format, arguments);
  const platform::SpinGuard held(session.guard);
  if (!session.started) start();
  if (session.file == nullptr) return;
  if (counted) {
    writeLine(line);
    return;
  }
  if (session.lines == kMostLines) return;
  for (int i = 0; i < session.lines; ++i) {
    if (std::strcmp(session.written[i], line) == 0) return;
  }
  if (session.lines == kMostLines - 1) {
    ++session.lines;
    writeLine("(more events of this session are left out)");
    return;
  }
  std::memcpy(session.written[session.lines++], line, sizeof line);
  writeLine(line);
}

}  // namespace

void logCounted(const char* format, ...) noexcept {
  va_list arguments;
  va_start(arguments, format);
  logLine(true, format, arguments);
  va_end(arguments);
}

void logEvent(const char* format, ...) noexcept {
  va_list arguments;
  va_start(arguments, format);
  logLine(false, format, arguments);
  va_end(arguments);
}

LogName::LogName(const char* codePageName) noexcept {
  platform::utf8FromCodePage(codePageName, utf8_, sizeof utf8_);
}
