#pragma once
// The drop-in's word in texlift.log, made without the C runtime. What the drop-in finds while
// it brings in the real DirectDraw it notes; the notes reach the log by texlift's own hand
// when texlift is in the game (TEXLIFT_NOTES_VARIABLE, of module/dropin_notes.h), and by
// the drop-in's when it is not: in the game's current folder, where no one else writes the
// log this session. The lines are the module's: UTF-8, each ended CR LF, after a session
// line of the module's form. Written afresh, as the module's log is at each start.

namespace dropin {

// The module's width of a line, with room for a folder's path.
constexpr int kMostChars = 300 + 260;

struct Line {
  wchar_t text[kMostChars];
  int length = 0;

  Line& add(const wchar_t* part);
  Line& addNumber(unsigned long value, int digits = 0);  // 0 digits: as many as it takes
};

// Kept in order until texliftInstallOn or logWithoutTexlift hands them on.
void note(const Line& line);

// The notes, one a line, for texlift to log; null when there are none.
const wchar_t* notes();

// path: where the drop-in looked for texlift.dll; error: why LoadLibrary refused the file
// that is there, 0 when there is none. The notes follow.
void logWithoutTexlift(const wchar_t* path, unsigned long error);

}  // namespace dropin
