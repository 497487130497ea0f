#pragma once
// texlift.log in the process's current directory, the game's folder: what the module found
// and decided, one line an event, for the player and whoever helps them. Both builds write
// it. A session starts the file afresh with a line of its time and version (a second
// texlift module in the game adds to the first's); a line already
// written this session is not written again, and past a few hundred lines a last line says
// that more were left out. Safe on any thread and inside DllMain: the work under its guard
// is one buffered write. The file is UTF-8.

#if defined(__MINGW32__)
#define TEXLIFT_LOG_FORMAT __attribute__((format(gnu_printf, 1, 2)))
#else
#define TEXLIFT_LOG_FORMAT __attribute__((format(printf, 1, 2)))
#endif

// printf-style; a line end in the text ends the line there.
void logEvent(const char* format, ...) noexcept TEXLIFT_LOG_FORMAT;

// Like logEvent, but neither weighed against the lines before nor counted against their
// bound: for a caller that keeps its own lines once each, and bounded.
void logCounted(const char* format, ...) noexcept TEXLIFT_LOG_FORMAT;

// A name in the game's code page, as the catalogue and the module's file calls hold it (a
// catalogued file, a path made of one), in UTF-8 for a line of the log.
class LogName {
 public:
  explicit LogName(const char* codePageName) noexcept;
  const char* text() const { return utf8_; }

 private:
  char utf8_[260 * 3];
};
