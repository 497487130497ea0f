#pragma once
// What the drop-in ddraw.dll found while it brought in the real DirectDraw (a chained
// wrapper by name and version, or why there is none), handed to the module in
// TEXLIFT_NOTES_VARIABLE, UTF-16 lines each ended by '\n', for texlift.log.

#define TEXLIFT_NOTES_VARIABLE L"TEXLIFT_DROPIN_NOTES"

// Each note a log line, in UTF-8; nothing when the drop-in left none.
void logDropInNotes();
