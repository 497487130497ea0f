#pragma once
// A pack as the module will meet it: every catalogue entry with its state, and every note on
// the catalogue, its lines and its files, in file order. `check` says it in words, `report`
// shows it as a page; both take their words from here.
#include <cstddef>
#include <string>
#include <vector>

namespace tool {

// What the module does with an entry when the game draws its texture.
// replacedWrongly: the file is copied in, but the surface does not get its picture.
enum class EntryState { replaced, replacedWrongly, kept, stopsGame, neverMatches, duplicate };

// The state as check and the report name it, and the short name the page filters by.
const char* stateWords(EntryState state);
const char* stateName(EntryState state);

// A fault means the pack does not do what it looks like it does; a warning is worth knowing.
enum class Severity { fault, warning };

struct Note {
  unsigned line;  // physical line of the catalogue file, from 1; 0 for the file as a whole
  int entry;      // the entry it is about, or -1 for the line or the file
  Severity severity;
  std::string text;
};

struct PackEntry {
  unsigned line;
  std::string key;        // as the module holds it
  std::string fileName;   // as the module holds it
  EntryState state;
  std::string matchKey;   // for a key that can never match: the key text it was meant to be
  std::string file;       // the file the module loads, when it opens; else empty
};

// A texture the dump build wrote: textures/dump/KEY.bmp.
struct Dump {
  std::string key;
  std::string file;
  bool catalogued;  // some entry has exactly this key
};

struct PackAnalysis {
  std::string catalogue;  // the catalogue file, as the author named it
  std::string folder;     // the folder its file names are inside
  std::vector<Note> notes;
  std::vector<PackEntry> entries;
  std::vector<Dump> dumps;  // in key order

  std::size_t count(EntryState state) const;
  std::size_t dumpsToDo() const;
  std::size_t faults() const;
  // True when the module does with every entry what the catalogue says: nothing to mend.
  bool sound() const { return faults() == 0; }
};

// "17 entries, 3 replaced, ..., 2 dumps not yet catalogued": the summary of check and report.
struct Tally {
  std::string words;   // with the count in front
  std::string filter;  // the state it counts, empty for all entries
  std::size_t count;
};
std::vector<Tally> tallies(const PackAnalysis& analysis);
// The tallies in one line, as check and report end with them.
std::string summaryWords(const PackAnalysis& analysis);

// The catalogue a command line names: a folder holding config.cfg, or a catalogue file.
struct PackLocation {
  std::string catalogue;  // as shown to the author
  std::string path;       // as opened
  std::string folder;     // the folder the entries' file names are inside
};
PackLocation locatePack(const std::string& argument);

// Reads the pack. False, with why it cannot open in reason, when the catalogue does not open.
bool analysePack(const PackLocation& location, PackAnalysis& analysis, std::string& reason);

}  // namespace tool
