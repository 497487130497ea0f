// The pack analysis: the catalogue read line by line with the module's own reader, each
// entry followed to the file it names.
#include "pack_analysis.h"

#include <cstring>
#include <map>
#include <set>

#include "catalogue/catalogue_reader.h"
#include "command.h"
#include "game_format.h"
#include "install_catalogue.h"
#include "pack_checks.h"
#include "paths.h"
#include "platform/files.h"

namespace tool {
namespace {

// The white space of the module's key token.
bool isScanSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The text of a piece as the module sees it: up to its first NUL, without its LF.
std::string visibleText(const CatalogueLine& piece) {
  std::size_t end = strnlen(piece.text, piece.length);
  if (end > 0 && piece.text[end - 1] == '\n') --end;
  return std::string(piece.text, end);
}

// Nothing a person sees: blanks, tabs and line ends only.
bool blank(const CatalogueLine& piece) {
  const std::string text = visibleText(piece);
  return text.find_first_not_of(" \t\r\v\f") == std::string::npos;
}

std::string keyToken(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size() && isScanSpace(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !isScanSpace(text[end])) ++end;
  return text.substr(start, end - start);
}

class Walk {
 public:
  Walk(PackAnalysis& analysis, const GameFormats& formats, std::vector<Block> blocks, bool utf16)
      : analysis_(analysis),
        files_(analysis.folder),
        formats_(formats),
        blocks_(std::move(blocks)),
        utf16_(utf16) {}

  // One piece of a physical line; offset is where it starts in the line, from 1.
  void piece(const CatalogueLine& piece, std::size_t offset, bool split) {
    line_ = piece.lineNumber;
    prefix_ = offset > 1 ? "from character " + std::to_string(offset) + ": " : "";
    if (split) {
      lineNote(Severity::warning,
               "longer than 259 characters: the module reads the rest as a line of its own");
    }
    const void* nul = std::memchr(piece.text, '\0', piece.length);
    const std::size_t nulAt = nul ? static_cast<const char*>(nul) - piece.text : 0;
    const std::string nulNote =
        nul ? "a NUL byte at character " + std::to_string(offset + nulAt) +
                  " ends the line for the module"
            : "";
    CatalogueEntry entry;
    switch (parseCatalogueLine(piece, entry)) {
      case CatalogueLineKind::skipped:
        if (piece.text[0] == ' ' && !blank(piece)) {
          lineNote(Severity::fault, "begins with a space: the module skips this line");
        }
        return;
      case CatalogueLineKind::noEqualsSign: {
        if (utf16_) return;  // the file's own note says why
        // A line of data that makes no entry is an entry lost, a catalogue cut short among them.
        const Severity lost = blank(piece) ? Severity::warning : Severity::fault;
        if (nul && std::memchr(piece.text + nulAt, '=', piece.length - nulAt) != nullptr) {
          lineNote(lost,
                   nulNote + ": the equals sign behind it is not read, so the line makes no entry");
          return;
        }
        if (nul) lineNote(Severity::warning, nulNote);
        lineNote(lost, "no equals sign: the module makes no entry of this line");
        return;
      }
      case CatalogueLineKind::entry:
        if (nul && !utf16_) lineNote(Severity::warning, nulNote + ": what follows it is not read");
        addEntry(entry, keyToken(visibleText(piece)));
        return;
    }
  }

 private:
  void lineNote(Severity severity, const std::string& text, int entry = -1) {
    analysis_.notes.push_back({line_, entry, severity, prefix_ + text});
  }

  void addEntry(const CatalogueEntry& read, const std::string& token) {
    const int index = static_cast<int>(analysis_.entries.size());
    PackEntry entry{line_, read.key, read.fileName, EntryState::replaced, "", ""};
    const std::string key = "key '" + escaped(read.key) + "'";
    const KeyVerdict verdict = judgeKey(token);
    if (!verdict.faults.empty()) {
      entry.matchKey = verdict.meant;
      lineNote(Severity::fault,
               key + " can never match: " + verdict.faults +
                   (verdict.meant.empty() ? "" : "; write " + verdict.meant),
               index);
    }
    const auto [first, isNew] = firstEntryOfKey_.emplace(entry.key, index);
    if (!isNew) {
      const unsigned firstLine = analysis_.entries[first->second].line;
      const std::string holder = packAt(blocks_, firstLine), own = packAt(blocks_, line_);
      if (holder != own) {
        // A key one pack took over from another, or from the player's own line: as installed.
        lineNote(Severity::warning,
                 key + " is already on line " + std::to_string(firstLine) +
                     (holder.empty() ? ", the player's own, above pack " + own + "'s lines"
                                     : ", pack " + holder + "'s, installed after") +
                     ": this entry is used once that one is out" +
                     (holder.empty() ? "" : " (texlift uninstall " + holder + ")"),
                 index);
      } else {
        lineNote(
            verdict.faults.empty() ? Severity::fault : Severity::warning,
            key + " is already on line " + std::to_string(firstLine) + ": this entry is never used",
            index);
      }
    }
    const bool reachable = verdict.faults.empty() && isNew;
    for (const Finding& finding : nameFindings(entry.fileName)) {
      lineNote(finding.severity, finding.text, index);
    }
    const FileVerdict file = files_.judge(entry.fileName);
    for (const Finding& finding : file.findings) {
      lineNote(reachable ? finding.severity : Severity::warning, finding.text, index);
    }
    entry.file = file.file;
    const bool wrongColours = !entry.file.empty() && inOtherFormat(entry, reachable, index);
    if (!verdict.faults.empty()) entry.state = EntryState::neverMatches;
    else if (!isNew) entry.state = EntryState::duplicate;
    else if (file.outcome == FileOutcome::kept) entry.state = EntryState::kept;
    else if (file.outcome == FileOutcome::stopsGame) entry.state = EntryState::stopsGame;
    else if (file.outcome == FileOutcome::loadsWrong || wrongColours) {
      entry.state = EntryState::replacedWrongly;
    }
    analysis_.entries.push_back(entry);
  }

  // The module copies pixels as they lie: a file in another format than the game's surface,
  // as its dumps show it, comes out in the wrong colours.
  bool inOtherFormat(const PackEntry& entry, bool reachable, int index) {
    const std::optional<PixelFormat> game = formatOfKey(formats_, entry.key);
    if (!game) return false;
    const std::optional<PixelFormat> file = formatOfFile(entry.file);
    if (!file || *file == *game) return false;
    const bool ownDump = formats_.byKey.count(entry.key) != 0;
    lineNote(reachable ? Severity::fault : Severity::warning,
             "file '" + escaped(entry.fileName.c_str()) + "' holds " + formatName(*file) +
                 " pixels, but " +
                 (ownDump ? "the game's surface of this key is " + std::string(formatName(*game)) +
                                " (its dump says so)"
                          : "the game's surfaces are " + std::string(formatName(*game)) +
                                " (its dumps say so)") +
                 ": in the game its colours come out wrong; texlift convert --format " +
                 (*game == PixelFormat::r565 ? "565" : "555") + " makes it right",
             index);
    return true;
  }

  PackAnalysis& analysis_;
  PackFiles files_;
  const GameFormats& formats_;
  std::vector<Block> blocks_;  // the lines texlift install added, pack by pack
  bool utf16_;
  unsigned line_ = 0;
  std::string prefix_;
  std::map<std::string, std::size_t> firstEntryOfKey_;
};

bool onlyLineEnd(const CatalogueLine& piece) { return piece.length == 1 && piece.text[0] == '\n'; }

std::string readAll(std::FILE* file) {
  std::string bytes;
  char buffer[8192];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    bytes.append(buffer, got);
  }
  std::fseek(file, 0, SEEK_SET);
  return bytes;
}

}  // namespace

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

std::size_t PackAnalysis::faults() const {
  std::size_t n = 0;
  for (const Note& note : notes) n += note.severity == Severity::fault;
  return n;
}

std::vector<Tally> tallies(const PackAnalysis& analysis) {
  const auto counted = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::vector<Tally> result;
  result.push_back({counted(analysis.entries.size(), "entry", "entries"), "", analysis.entries.size()});
  for (const EntryState state : {EntryState::replaced, EntryState::replacedWrongly,
                                 EntryState::kept, EntryState::stopsGame,
                                 EntryState::neverMatches, EntryState::duplicate}) {
    const std::size_t n = analysis.count(state);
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
  const bool catalogueNamed =
      named.size() > 4 && (named.compare(named.size() - 4, 4, ".cfg") == 0 ||
                           named.compare(named.size() - 4, 4, ".CFG") == 0);
  // What is not there yet is a folder, unless it is named as a catalogue.
  if (kind == platform::FileKind::directory ||
      (kind == platform::FileKind::missing && !catalogueNamed)) {
    return {joined(named, "config.cfg"), named + "\\config.cfg", named};
  }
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
  Walk walk(analysis, formats, blocksOf(bytes), encoding.utf16);
  CatalogueLineReader reader(file.get());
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
  for (const Note& note : encoding.notes) {
    if (note.line != 0) analysis.notes.push_back(note);
  }
  std::set<std::string> keys;
  bool usable = false;
  for (const PackEntry& entry : analysis.entries) {
    keys.insert(entry.key);
    usable = usable || (entry.state != EntryState::neverMatches &&
                        entry.state != EntryState::duplicate);
  }
  if (!usable) {
    analysis.notes.push_back({0, -1, Severity::fault,
                              std::string(analysis.entries.empty() ? "holds no entry"
                                                                   : "holds no entry that can match") +
                                  ": the module replaces nothing and stretches every texture"});
  }
  for (Dump& dump : analysis.dumps) dump.catalogued = keys.count(dump.key) != 0;
  return true;
}

}  // namespace tool
