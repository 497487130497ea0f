#include "catalogue/catalogue_reader.h"

#include <bit>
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

// The high bit of each byte of the word that is below limit (at most 0x80), and perhaps of
// bytes above such a byte: the lowest one marked is always the first below limit.
Word bytesBelow(Word word, unsigned limit) { return (word - kOnes * limit) & ~word & kOnes * 0x80; }

// The first byte from `from` up to end that is below limit, or end.
std::size_t firstBelow(const unsigned char* bytes, std::size_t from, std::size_t end, unsigned limit) {
  std::size_t at = from;
  for (; end - at >= sizeof(Word); at += sizeof(Word)) {
    if (const Word marks = bytesBelow(load(bytes + at), limit); marks != 0) {
      return at + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
    }
  }
  while (at < end && bytes[at] >= limit) ++at;
  return at;
}

// The first byte c from `from` up to end, or end.
std::size_t firstOf(const unsigned char* bytes, std::size_t from, std::size_t end, unsigned char c) {
  std::size_t at = from;
  for (; end - at >= sizeof(Word); at += sizeof(Word)) {
    if (const Word marks = bytesBelow(load(bytes + at) ^ (kOnes * c), 1); marks != 0) {
      return at + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
    }
  }
  while (at < end && bytes[at] != c) ++at;
  return at;
}

}  // namespace

bool CatalogueLineReader::refill() {
  if (ended_) return false;
  filled_ = std::fread(buffer_, 1, sizeof buffer_, file_);
  position_ = 0;
  if (filled_ == 0) ended_ = true;  // the end, or a read error: both end the reading
  if (filled_ != 0 && watcher_ != nullptr) watcher_->block(buffer_, filled_);
  return filled_ != 0;
}

void CatalogueLineReader::readRestForWatcher() {
  if (watcher_ == nullptr) return;
  while (const std::size_t read = std::fread(buffer_, 1, sizeof buffer_, file_)) {
    watcher_->block(buffer_, read);
  }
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
      readRestForWatcher();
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
  if (watcher_ != nullptr) {
    watcher_->piece({line.text, length, line.textLength, line.lineNumber, line.continued},
                    nullptr);
  }
  return true;
}

bool CatalogueLineReader::nextEntry(CatalogueLine& scratch, const char*& text,
                                    CatalogueLineParts& parts) {
  for (;;) {
    // In place: a line of bytes from 0x1B up that ends within the block with LF or CR LF.
    // Text mode changes nothing in it but that CR; it holds no NUL, and its only white space
    // is the space. (One of 259 characters and its LF reads the same as next() reads it:
    // the 259 as a line, then the LF as an empty one.) The rest of a longer line, too, is
    // read by the same rules as a line of its own.
    const std::size_t left = filled_ - position_;
    const unsigned char* line = buffer_ + position_;
    const std::size_t end = firstBelow(line, 0, left < kCatalogueLineChars ? left : kCatalogueLineChars, kCtrlZ + 1);
    std::size_t after = 0;  // the raw bytes of the line and its end
    if (end < left && line[end] == '\n') after = end + 1;
    if (end + 1 < left && line[end] == '\r' && line[end + 1] == '\n') after = end + 2;
    if (after == 0) {
      // Anything else, the way next() reads it.
      if (!next(scratch)) return false;
      if (splitCatalogueLine(scratch, parts) != CatalogueLineKind::entry) continue;
      text = scratch.text;
      return true;
    }
    position_ += after;
    const CataloguePiece piece{reinterpret_cast<const char*>(line), end, end, lineNumber_++,
                               midLine_, true};
    midLine_ = false;
    const std::size_t equalsSign =
        end == 0 || line[0] == ';' || line[0] == ' ' ? end : firstOf(line, 0, end, '=');
    if (equalsSign == end) {
      if (watcher_ != nullptr) watcher_->piece(piece, nullptr);
      continue;
    }
    // The key starts the line, which begins with no white space.
    const std::size_t keyEnd = firstOf(line, 0, end < kKeyChars ? end : kKeyChars, ' ');
    std::size_t name = equalsSign + 1;
    while (name < end && line[name] == ' ') ++name;
    parts = {0, keyEnd, name, end};
    if (watcher_ != nullptr) watcher_->piece(piece, &parts);
    text = piece.text;
    return true;
  }
}

CatalogueLineKind splitCatalogueLine(const CatalogueLine& line, CatalogueLineParts& parts) {
  return splitCatalogueLine(
      CataloguePiece{line.text, line.length, line.textLength, line.lineNumber, line.continued},
      parts);
}

CatalogueLineKind splitCatalogueLine(const CataloguePiece& line, CatalogueLineParts& parts) {
  const char* text = line.text;
  if (line.length == 0 || text[0] == ';' || text[0] == ' ' || text[0] == '\n') {
    return CatalogueLineKind::skipped;
  }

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
