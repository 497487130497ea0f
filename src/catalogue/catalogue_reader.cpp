#include "catalogue/catalogue_reader.h"

#include <cstring>

namespace {

constexpr unsigned char kCtrlZ = 0x1A;
constexpr std::size_t kKeyChars = sizeof(CatalogueEntry::key) - 1;

// The white space of a scanf %s conversion.
bool isScanSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The bytes that text mode or the line rule treat apart from the rest.
bool isSpecial(unsigned char c) { return c <= kCtrlZ && (c == '\n' || c == '\r' || c == kCtrlZ); }

// Ordinary text is scanned a machine word at a time.
using Word = std::size_t;
constexpr Word kOnes = ~Word{0} / 0xFF;

Word load(const void* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Whether any byte of the word is below limit (at most 0x80).
bool hasByteBelow(Word word, unsigned limit) { return ((word - kOnes * limit) & ~word & kOnes * 0x80) != 0; }

bool hasByte(Word word, unsigned char c) { return hasByteBelow(word ^ (kOnes * c), 1); }

// The first equals sign before end, or end.
std::size_t findEquals(const char* text, std::size_t end) {
  std::size_t at = 0;
  while (at < end) {
    if (end - at >= sizeof(Word) && !hasByte(load(text + at), '=')) {
      at += sizeof(Word);
      continue;
    }
    if (text[at] == '=') break;
    ++at;
  }
  return at;
}

}  // namespace

bool CatalogueLineReader::refill() {
  if (ended_) return false;
  filled_ = std::fread(buffer_, 1, sizeof buffer_, file_);
  position_ = 0;
  if (filled_ == 0) ended_ = true;  // the end, or a read error: both end the reading
  return filled_ != 0;
}

bool CatalogueLineReader::next(CatalogueLine& line) {
  std::size_t length = 0;
  std::size_t nul = kCatalogueLineChars;
  while (length < kCatalogueLineChars) {
    if (position_ == filled_ && !refill()) break;
    // A run of ordinary bytes, as far as the line's room and the block go.
    const std::size_t room = kCatalogueLineChars - length;
    const std::size_t stop = filled_ - position_ < room ? filled_ : position_ + room;
    std::size_t at = position_;
    while (at < stop) {
      if (stop - at >= sizeof(Word)) {
        const Word word = load(buffer_ + at);
        if (!hasByteBelow(word, kCtrlZ + 1)) {
          std::memcpy(line.text + length, &word, sizeof word);
          at += sizeof word;
          length += sizeof word;
          continue;
        }
      }
      if (isSpecial(buffer_[at])) break;
      if (buffer_[at] == '\0' && nul > length) nul = length;
      line.text[length++] = static_cast<char>(buffer_[at++]);
    }
    position_ = at;
    if (at == stop) continue;

    const unsigned char c = buffer_[position_++];
    if (c == kCtrlZ) {
      ended_ = true;
      position_ = filled_;
      break;
    }
    if (c == '\r') {
      // CR LF reads as LF; a lone CR stays, and the byte after it is read next.
      if (position_ == filled_ && !refill()) {
        line.text[length++] = '\r';
        break;
      }
      if (buffer_[position_] != '\n') {
        line.text[length++] = '\r';
        continue;
      }
      ++position_;
    }
    line.text[length++] = '\n';
    break;
  }
  if (length == 0) return false;
  line.text[length] = '\0';
  line.length = length;
  line.textLength = nul < length ? nul : length;
  line.lineNumber = lineNumber_;
  line.continued = midLine_;
  midLine_ = line.text[length - 1] != '\n';
  if (!midLine_) ++lineNumber_;
  return true;
}

CatalogueLineKind splitCatalogueLine(const CatalogueLine& line, CatalogueLineParts& parts) {
  const char* text = line.text;
  if (text[0] == ';' || text[0] == ' ' || text[0] == '\n') return CatalogueLineKind::skipped;

  // A NUL ends the line's text; the first equals sign before it starts the file name.
  std::size_t end = line.textLength;
  if (end > 0 && text[end - 1] == '\n') --end;
  const std::size_t equalsSign = findEquals(text, end);
  if (equalsSign == end) return CatalogueLineKind::noEqualsSign;

  std::size_t key = 0;
  while (key < end && isScanSpace(text[key])) ++key;
  std::size_t keyEnd = key;
  while (keyEnd < end && keyEnd - key < kKeyChars && !isScanSpace(text[keyEnd])) ++keyEnd;

  std::size_t name = equalsSign + 1;
  while (name < end && text[name] == ' ') ++name;
  parts = {key, keyEnd - key, name, end};
  return CatalogueLineKind::entry;
}

CatalogueLineKind parseCatalogueLine(const CatalogueLine& line, CatalogueEntry& entry) {
  CatalogueLineParts parts;
  const CatalogueLineKind kind = splitCatalogueLine(line, parts);
  if (kind != CatalogueLineKind::entry) return kind;
  entry = CatalogueEntry{};
  std::memcpy(entry.key, line.text + parts.keyStart, parts.keyLength);
  std::memcpy(entry.fileName, line.text + parts.nameStart, parts.end - parts.nameStart);
  return kind;
}
