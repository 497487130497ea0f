// The pack analysis: the catalogue read line by line with the module's own reader, each
// entry followed to the file it names.
#include "pack_analysis.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <unordered_map>

#include "catalogue/catalogue_findings.h"
#include "catalogue/catalogue_reader.h"
#include "command.h"
#include "game_format.h"
#include "install_catalogue.h"
#include "pack_checks.h"
#include "paths.h"
#include "platform/files.h"
#include "workers.h"

namespace tool {
namespace {

class Walk {
 public:
  // lines: about as many as the catalogue has, to make room for its entries at once.
  Walk(PackAnalysis& analysis, const GameFormats& formats, std::vector<Block> blocks, bool utf16,
       std::size_t lines)
      : analysis_(analysis),
        files_(analysis.folder),
        formats_(formats),
        blocks_(std::move(blocks)),
        utf16_(utf16) {
    analysis_.entries.reserve(lines);
    ahead_.reserve(lines);
    firstEntryOfKey_.reserve(lines);
  }

  // One piece of a physical line; offset is where it starts in the line, from 1.
  void piece(const CatalogueLine& piece, std::size_t offset, bool split) {
    line_ = piece.lineNumber;
    prefix_ = piecePrefix(offset);
    if (split) {
      lineNote(Severity::warning,
               "longer than 259 characters: the module reads the rest as a line of its own");
    }
    const CataloguePiece read{piece.text, piece.length, piece.textLength, piece.lineNumber,
                              piece.continued};
    found_.clear();
    const CatalogueLineKind kind = pieceFindings(read, offset, utf16_, found_);
    for (const CatalogueFinding& finding : found_) {
      analysis_.notes.push_back(
          {line_, -1, finding.fault ? Severity::fault : Severity::warning, finding.text});
    }
    CatalogueEntry entry;
    if (kind == CatalogueLineKind::entry && parseCatalogueLine(piece, entry) == kind) {
      addEntry(entry, std::string(keyToken(read)));
    }
  }

  // True when some entry has exactly this key; once the entries are judged.
  bool catalogued(const std::string& key) const { return firstEntryOfKey_.count(key) != 0; }

  // What each entry's key, name and file say, found for all of them at once on every core,
  // then said where each entry's line puts it.
  void judgeEntries() {
    std::vector<Judged> judged(ahead_.size());
    // The first piece finds each key's first entry, beside the others, which judge one entry
    // each.
    inParallel(
        ahead_.size() + 1,
        [&](std::size_t piece) {
          if (piece == 0) return findFirstEntries();
          const EntryAhead& ahead = ahead_[piece - 1];
          const PackEntry& entry = analysis_.entries[ahead.entry];
          judged[piece - 1] = {judgeKey(ahead.token), nameFindings(entry.fileName),
                               files_.judge(entry.fileName)};
        },
        [](std::size_t) { return true; });
    std::vector<Note> notes;
    notes.reserve(analysis_.notes.size() + ahead_.size());
    std::size_t taken = 0;
    for (std::size_t i = 0; i < ahead_.size(); ++i) {
      const EntryAhead& ahead = ahead_[i];
      std::move(analysis_.notes.begin() + taken, analysis_.notes.begin() + ahead.notesAt,
                std::back_inserter(notes));
      taken = ahead.notesAt;
      sayEntry(ahead, judged[i], notes);
    }
    std::move(analysis_.notes.begin() + taken, analysis_.notes.end(), std::back_inserter(notes));
    analysis_.notes = std::move(notes);
    ahead_.clear();
  }

 private:
  // An entry whose key, name and file are still to be judged, and where its notes go.
  struct EntryAhead {
    int entry;
    std::size_t notesAt;
    std::string prefix;
    std::string token;
    int firstOfKey;  // the entry that has its key first: itself, or an earlier one
  };
  struct Judged {
    KeyVerdict key;
    std::vector<Finding> name;
    FileVerdict file;
  };

  void lineNote(Severity severity, const std::string& text, int entry = -1) {
    analysis_.notes.push_back({line_, entry, severity, prefix_ + text});
  }

  void addEntry(const CatalogueEntry& read, const std::string& token) {
    const int index = static_cast<int>(analysis_.entries.size());
    ahead_.push_back({index, analysis_.notes.size(), prefix_, token, index});
    analysis_.entries.push_back({line_, read.key, read.fileName, EntryState::replaced, "", ""});
  }

  void findFirstEntries() {
    for (EntryAhead& ahead : ahead_) {
      ahead.firstOfKey = firstEntryOfKey_.emplace(analysis_.entries[ahead.entry].key, ahead.entry)
                             .first->second;
    }
  }

  void sayEntry(const EntryAhead& ahead, Judged& judged, std::vector<Note>& notes) {
    PackEntry& entry = analysis_.entries[ahead.entry];
    const auto note = [&](Severity severity, const std::string& text) {
      notes.push_back({entry.line, ahead.entry, severity, ahead.prefix + text});
    };
    const auto key = [&entry] { return "key '" + escaped(entry.key.c_str()) + "'"; };
    const KeyVerdict& verdict = judged.key;
    if (!verdict.faults.empty()) {
      entry.matchKey = verdict.meant;
      note(Severity::fault, key() + " can never match: " + verdict.faults +
                                (verdict.meant.empty() ? "" : "; write " + verdict.meant));
    }
    const bool isNew = ahead.firstOfKey == ahead.entry;
    if (!isNew) {
      const unsigned firstLine = analysis_.entries[ahead.firstOfKey].line;
      const std::string holder = packAt(blocks_, firstLine), own = packAt(blocks_, entry.line);
      if (holder != own) {
        // A key one pack took over from another, or from the player's own line: as installed.
        note(Severity::warning,
             key() + " is already on line " + std::to_string(firstLine) +
                 (holder.empty() ? ", the player's own, above pack " + own + "'s lines"
                                 : ", pack " + holder + "'s, installed after") +
                 ": this entry is used once that one is out" +
                 (holder.empty() ? "" : " (texlift uninstall " + holder + ")"));
      } else {
        note(verdict.faults.empty() ? Severity::fault : Severity::warning,
             duplicateWords(entry.key, firstLine));
      }
    }
    const bool reachable = verdict.faults.empty() && isNew;
    for (const Finding& finding : judged.name) note(finding.severity, finding.text);
    FileVerdict& file = judged.file;
    for (const Finding& finding : file.findings) {
      note(reachable ? finding.severity : Severity::warning, finding.text);
    }
    entry.file = std::move(file.file);
    const bool wrongColours = !entry.file.empty() && inOtherFormat(entry, file.format, reachable, note);
    if (!verdict.faults.empty()) entry.state = EntryState::neverMatches;
    else if (!isNew) entry.state = EntryState::duplicate;
    else if (file.outcome == FileOutcome::kept) entry.state = EntryState::kept;
    else if (file.outcome == FileOutcome::stopsGame) entry.state = EntryState::stopsGame;
    else if (file.outcome == FileOutcome::loadsWrong || wrongColours) {
      entry.state = EntryState::replacedWrongly;
    }
  }

  // The module copies pixels as they lie: a file in another format than the game's surface,
  // as its dumps show it, comes out in the wrong colours. fileFormat: what the file's masks
  // declare, as its judging read them.
  template <typename Say>
  bool inOtherFormat(const PackEntry& entry, std::optional<PixelFormat> fileFormat, bool reachable,
                     const Say& note) {
    const std::optional<PixelFormat> game = formatOfKey(formats_, entry.key);
    if (!game || !fileFormat || *fileFormat == *game) return false;
    const bool ownDump = formats_.byKey.count(entry.key) != 0;
    note(reachable ? Severity::fault : Severity::warning,
         "file '" + escaped(entry.fileName.c_str()) + "' holds " + formatName(*fileFormat) +
             " pixels, but " +
             (ownDump ? "the game's surface of this key is " + std::string(formatName(*game)) +
                            " (its dump says so)"
                      : "the game's surfaces are " + std::string(formatName(*game)) +
                            " (its dumps say so)") +
             ": in the game its colours come out wrong; texlift convert --format " +
             (*game == PixelFormat::r565 ? "565" : "555") + " makes it right");
    return true;
  }

  PackAnalysis& analysis_;
  PackFiles files_;
  const GameFormats& formats_;
  std::vector<Block> blocks_;  // the lines texlift install added, pack by pack
  std::vector<EntryAhead> ahead_;
  bool utf16_;
  unsigned line_ = 0;
  std::string prefix_;
  std::unordered_map<std::string, int> firstEntryOfKey_;
  std::vector<CatalogueFinding> found_;
};

// A line of exactly 259 characters leaves its LF as a piece of its own. No text is cut off there,
// so it does not count as a split line.
bool onlyLineEnd(const CatalogueLine& piece) { return piece.length == 1 && piece.text[0] == '\n'; }

void walkLines(std::FILE* file, Walk& walk) {
  CatalogueLineReader reader(file);
  // One piece read ahead: only the next read tells whether a full line went on.
  CatalogueLine piece, next;
  bool more = reader.next(next);
  std::size_t offset = 1;
  while (more) {
    piece = next;
    more = reader.next(next);
    const bool goesOn = more && next.continued && !onlyLineEnd(next);
    offset = piece.continued ? offset : 1;
    walk.piece(piece, offset, goesOn && !piece.continued);
    offset += piece.length;
  }
}

std::string readAll(std::FILE* file) {
  std::string bytes;
  char buffer[8192];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    bytes.append(buffer, got);
  }
  // Back to the start, because the line reader goes over the same open file afterwards.
  std::fseek(file, 0, SEEK_SET);
  return bytes;
}

}  // namespace

// There is no default case, so a compiler that checks enum switches can point out a state added
// later.
const char* stateWords(EntryState state) {
  switch (state) {
    case EntryState::replaced: return "replaced";
    case EntryState::replacedWrongly: return "replaced wrongly";
    case EntryState::kept: return "kept (file missing)";
    case EntryState::stopsGame: return "would stop the game";
    case EntryState::neverMatches: return "can never match";
    case EntryState::duplicate: return "duplicate: never used";
  }
  return "";
}

// These end up in Tally::filter, so they serve as identifiers and not just as wording.
const char* stateName(EntryState state) {
  switch (state) {
    case EntryState::replaced: return "replaced";
    case EntryState::replacedWrongly: return "wrong";
    case EntryState::kept: return "kept";
    case EntryState::stopsGame: return "stops";
    case EntryState::neverMatches: return "never";
    case EntryState::duplicate: return "duplicate";
  }
  return "";
}

std::size_t PackAnalysis::count(EntryState state) const {
  std::size_t n = 0;
  for (const PackEntry& entry : entries) n += entry.state == state;
  return n;
}

std::size_t PackAnalysis::dumpsToDo() const {
  std::size_t n = 0;
  for (const Dump& dump : dumps) n += !dump.catalogued;
  return n;
}

// Warnings do not count, and sound() rests on this number: the severity given to a note decides
// whether a pack passes.
std::size_t PackAnalysis::faults() const {
  std::size_t n = 0;
  for (const Note& note : notes) n += note.severity == Severity::fault;
  return n;
}

// Gives a tally for all entries, one for each state and one for the open dumps, in this fixed
// order and also when the count is zero.
std::vector<Tally> tallies(const PackAnalysis& analysis) {
  const auto counted = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::vector<Tally> result;
  result.push_back({counted(analysis.entries.size(), "entry", "entries"), "", analysis.entries.size()});
  // The states are listed by hand, so a new EntryState has to be added here as well or it goes
  // uncounted in the summary.
  for (const EntryState state : {EntryState::replaced, EntryState::replacedWrongly,
                                 EntryState::kept, EntryState::stopsGame,
                                 EntryState::neverMatches, EntryState::duplicate}) {
    const std::size_t n = analysis.count(state);
    // The words for this state, "duplicate: never used", would not read well after a number, so it
    // gets a singular and plural of its own.
    const std::string words = state == EntryState::duplicate ? counted(n, "duplicate", "duplicates")
                                                             : counted(n, stateWords(state), stateWords(state));
    result.push_back({words, stateName(state), n});
  }
  const std::size_t todo = analysis.dumpsToDo();
  result.push_back({counted(todo, "dump not yet catalogued", "dumps not yet catalogued"), "todo", todo});
  return result;
}

std::string summaryWords(const PackAnalysis& analysis) {
  std::string text;
  for (const Tally& tally : tallies(analysis)) text += (text.empty() ? "" : ", ") + tally.words;
  return text;
}

PackLocation locatePack(const std::string& argument) {
  std::string named = argument.empty() ? "textures" : argument;
  while (named.size() > 1 && (named.back() == '/' || named.back() == '\\')) named.pop_back();
  const platform::FileKind kind = kindOf(named);
  // The ending matters only for a path that does not exist. An existing file is taken as the
  // catalogue whatever it is called, and an existing folder stays a folder even with this ending.
  const bool catalogueNamed =
      named.size() > 4 && (named.compare(named.size() - 4, 4, ".cfg") == 0 ||
                           named.compare(named.size() - 4, 4, ".CFG") == 0);
  // What is not there yet is a folder, unless it is named as a catalogue.
  if (kind == platform::FileKind::directory ||
      (kind == platform::FileKind::missing && !catalogueNamed)) {
    return {joined(named, "config.cfg"), named + "\\config.cfg", named};
  }
  // "packs/a.cfg" has its files in "packs"; a bare "a.cfg" has them in the current directory.
  const std::size_t slash = named.find_last_of("\\/");
  return {named, named, slash == std::string::npos ? "." : named.substr(0, slash)};
}

bool analysePack(const PackLocation& location, PackAnalysis& analysis, std::string& reason) {
  analysis = PackAnalysis{location.catalogue, location.folder, {}, {}, {}};
  const platform::File file(openPath(location.path, "rb"));
  if (!file) {
    reason = whyNotOpen(location.path);
    if (reason.empty()) reason = "cannot be read";
    return false;
  }
  const std::string bytes = readAll(file.get());
  const EncodingVerdict encoding = judgeEncoding(bytes);
  for (const Note& note : encoding.notes) {
    if (note.line == 0) analysis.notes.push_back(note);
  }
  analysis.dumps = findDumps(location.folder);
  const GameFormats formats = formatsOfDumps(joined(location.folder, "dump"), analysis.dumps);
  Walk walk(analysis, formats, blocksOf(bytes), encoding.utf16,
            static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1);
  walkLines(file.get(), walk);
  walk.judgeEntries();
  for (const Note& note : encoding.notes) {
    if (note.line != 0) analysis.notes.push_back(note);
  }
  bool usable = false;
  for (const PackEntry& entry : analysis.entries) {
    usable = usable || (entry.state != EntryState::neverMatches &&
                        entry.state != EntryState::duplicate);
  }
  if (!usable) {
    analysis.notes.push_back({0, -1, Severity::fault,
                              std::string(analysis.entries.empty() ? "holds no entry"
                                                                   : "holds no entry that can match") +
                                  ": the module replaces nothing and stretches every texture"});
  }
  for (Dump& dump : analysis.dumps) dump.catalogued = walk.catalogued(dump.key);
  return true;
}

}  // namespace tool
