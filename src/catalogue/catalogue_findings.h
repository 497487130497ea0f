#pragma once
// What in a catalogue will not work the way it looks, found in its own bytes and lines as the
// module reads them: texlift check tells authors, and texlift.log tells players, in the same
// words. Only the catalogue itself: the files it names are the tool's to look at.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_reader.h"

struct CatalogueFinding {
  unsigned line;  // physical line of the file, from 1; 0 for the file as a whole
  bool fault;     // the pack does not do what it looks like; else worth knowing
  std::string text;
};

// A catalogue text as texlift check writes it: \\, \t, \r, \n, and \xNN for any other byte
// below 0x20 or from 0x7F, so that it reads the same in any code page.
std::string escapedCatalogueText(std::string_view text);

// A key that can never equal a key text: why, and the key text it was surely meant to be
// (empty when that cannot be told). Both empty for a key that can match. token is the
// line's whole first token, of which the module keeps 19 characters.
struct KeyVerdict {
  std::string faults;
  std::string meant;
};
KeyVerdict judgeKey(std::string_view token);

// The first token of a line's visible text, as the module's key scan reads it.
std::string_view keyToken(const CataloguePiece& piece);

// What a note on a piece begins with: nothing for a line's first, else where it starts.
std::string piecePrefix(std::size_t offset);

// The findings of one piece of a line on its own: skipped lines that hold data, data lines
// that make no entry, a NUL. offset is where the piece starts in its physical line, from 1;
// utf16 silences what the file's own note explains. Gives the piece's kind.
CatalogueLineKind pieceFindings(const CataloguePiece& piece, std::size_t offset, bool utf16,
                                std::vector<CatalogueFinding>& found);

// The words of a key that an earlier line holds already.
std::string duplicateWords(std::string_view key, unsigned firstLine);

// The file's bytes as a whole, told block after block: a byte-order mark, UTF-16, lone CR line
// ends, a Ctrl-Z with bytes behind it.
class CatalogueBytes {
 public:
  // lineEnds: the line ends counted here; else the caller counts them with lineEnds().
  void block(const unsigned char* bytes, std::size_t size, bool lineEnds = true);
  void lineEnds(std::size_t lineFeeds, std::size_t loneReturns) {
    lineFeeds_ += lineFeeds;
    loneReturns_ += loneReturns;
  }
  // Known from the first block on.
  bool utf16() const { return utf16_ != nullptr; }
  // Once every block is in: the notes on the whole file (line 0), then the one of a Ctrl-Z.
  std::vector<CatalogueFinding> findings() const;

 private:
  void lookAtHead(const unsigned char* bytes, std::size_t size);
  void countLineEnds(const unsigned char* bytes, std::size_t size);

  bool started_ = false;
  const char* utf16_ = nullptr;  // its byte order
  bool byteOrderMark_ = false;
  std::size_t lineFeeds_ = 0;
  std::size_t loneReturns_ = 0;
  bool returnPending_ = false;  // a CR ended the last block
  // The first Ctrl-Z and what is behind it.
  bool ended_ = false;
  std::size_t behind_ = 0;
  bool behindShows_ = false;  // anything but blanks and line ends
  std::size_t entriesBehind_ = 0;
  bool behindLineStart_ = true;
  bool behindLineData_ = false;  // the line so far can make an entry
  bool behindLineEquals_ = false;
};

// Everything above at once, watching the module's reader: the findings in file order, at
// most `most` of them, the rest counted. Each key's first line is remembered as a number, so
// that duplicates cost the module little.
class CatalogueFindings final : public CatalogueReadWatcher {
 public:
  explicit CatalogueFindings(std::size_t most) : most_(most) {}

  void block(const unsigned char* bytes, std::size_t size) override;
  void piece(const CataloguePiece& piece, const CatalogueLineParts* ordinaryEntry) override;

  // Once the reader is done.
  void finish() noexcept;
  // Memory ran out for them: what they found so far is all there is.
  bool gaveUp() const { return gaveUp_; }
  const std::vector<CatalogueFinding>& findings() const { return found_; }
  std::size_t leftOut() const { return leftOut_; }

 private:
  void judge(const CataloguePiece& piece, const CatalogueLineParts* ordinaryEntry);
  bool plainEntry(const CataloguePiece& piece, const CatalogueLineParts* ordinaryEntry,
                  std::uint32_t& key) const;
  void order();
  void keep(std::vector<CatalogueFinding>& found);
  // The line that holds the key first: line itself when it is the first.
  unsigned firstLineOf(std::uint32_t key, unsigned line);

  std::size_t most_;
  CatalogueBytes bytes_;
  std::vector<CatalogueFinding> found_;
  std::vector<CatalogueFinding> scratch_;
  std::size_t leftOut_ = 0;
  std::size_t offset_ = 1;
  // Open addressing: the key in the high half, its first line (never 0) in the low.
  std::vector<std::uint64_t> firstLines_;
  std::size_t keys_ = 0;
  bool gaveUp_ = false;
};
