#pragma once
// The drop-in's word in texlift.log, in the game's current folder, when it brings in no
// texlift: with no texlift in the game, no one else writes the log this session. The lines
// are the module's: UTF-8, each ended CR LF, after a session line of the module's form.
// Added to the file, made when missing.

namespace dropin {

// path: where the drop-in looked for texlift.dll; error: why LoadLibrary refused the file
// that is there, 0 when there is none.
void logWithoutTexlift(const wchar_t* path, unsigned long error);

}  // namespace dropin
