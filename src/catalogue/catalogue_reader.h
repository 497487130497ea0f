#pragma once
// The catalogue file as the module reads it, one line at a time. The file is read the way a
// Windows text-mode stream hands it to a line reader of 260 bytes, on every system alike:
//   - CR LF reads as LF, a lone CR stays, and the first Ctrl-Z ends the file;
//   - a line is at most 259 characters, its LF included; the rest of a longer line comes
//     as a line of its own;
//   - a NUL byte ends the line's text, though it still counts towards the 259.
#include <cstddef>
#include <cstdio>

#include "catalogue/texture_catalogue.h"

constexpr std::size_t kCatalogueLineChars = 259;
// The file is read in blocks of this size.
constexpr std::size_t kCatalogueBlockBytes = 65536;

// Where a data line's key and file name lie in its text. The key is the first keyLength
// characters from keyStart; the file name runs from nameStart to end.
struct CatalogueLineParts {
  std::size_t keyStart;
  std::size_t keyLength;
  std::size_t nameStart;
  std::size_t end;
};

struct CatalogueLine {
  char text[kCatalogueLineChars + 1];  // what was read, NUL-terminated
  std::size_t length;                  // characters read, NULs and LF included
  std::size_t textLength;              // characters before the first NUL, or length
  unsigned lineNumber;                 // line of the file it comes from, from 1
  bool continued;                      // the rest of a line longer than 259 characters
};

// A piece of a line as the reader gives it, or passes it over: text holds length
// characters (its LF included, when it has one), the first NUL or the end at textLength.
// inPlace: read where it lies, every byte from 0x1B up and the line ended, behind length,
// by LF or CR LF, which the text leaves out.
struct CataloguePiece {
  const char* text;
  std::size_t length;
  std::size_t textLength;
  unsigned lineNumber;
  bool continued;
  bool inPlace = false;
};

// Told what a reader reads, as it reads it: each block of the file in order (the bytes
// behind a Ctrl-Z too, which the reader reads for a watcher alone), and each piece of a line.
// ordinaryEntry, when not null, is the split of an entry whose bytes are all from 0x1B up
// (no NUL, no control character), as the load's reading in place finds most of them.
class CatalogueReadWatcher {
 public:
  virtual void block(const unsigned char* bytes, std::size_t size) = 0;
  virtual void piece(const CataloguePiece& piece, const CatalogueLineParts* ordinaryEntry) = 0;

 protected:
  ~CatalogueReadWatcher() = default;
};

class CatalogueLineReader {
 public:
  explicit CatalogueLineReader(std::FILE* file) : file_(file) {}
  CatalogueLineReader(const CatalogueLineReader&) = delete;
  CatalogueLineReader& operator=(const CatalogueLineReader&) = delete;

  // The next line; false when not a single character is left.
  bool next(CatalogueLine& line);

  // The next line that makes an entry, split as splitCatalogueLine splits it, the lines
  // between passed over: parts index text, which is the line's own bytes in the block when
  // the line lies whole in it with nothing for text mode to change but a CR LF at its end,
  // and scratch.text otherwise. False when no line is left. The same lines as next() gives,
  // most of them never copied: the module's load.
  bool nextEntry(CatalogueLine& scratch, const char*& text, CatalogueLineParts& parts);

  // From now on, until the reader is done.
  void watch(CatalogueReadWatcher* watcher) { watcher_ = watcher; }

 private:
  bool refill();
  void readRestForWatcher();

  std::FILE* file_;
  unsigned char buffer_[kCatalogueBlockBytes];
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  bool ended_ = false;
  unsigned lineNumber_ = 1;
  bool midLine_ = false;
  CatalogueReadWatcher* watcher_ = nullptr;
};

enum class CatalogueLineKind {
  skipped,         // begins with a semicolon, a space or LF
  entry,           // a data line: entry filled in
  noEqualsSign,    // a data line without an equals sign: no file name, no entry
};

// Reads one line by the catalogue's rules. parts is written only for CatalogueLineKind::entry.
CatalogueLineKind splitCatalogueLine(const CatalogueLine& line, CatalogueLineParts& parts);
CatalogueLineKind splitCatalogueLine(const CataloguePiece& piece, CatalogueLineParts& parts);

// The same, as a whole entry. entry is written only for CatalogueLineKind::entry.
CatalogueLineKind parseCatalogueLine(const CatalogueLine& line, CatalogueEntry& entry);
