#include "catalogue/catalogue_findings.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr unsigned char kCtrlZ = 0x1A;
constexpr std::size_t kKeyTextDigits = 8;
constexpr std::size_t kSampleBytes = 512;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isScanSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The text of a piece as the module sees it: up to its first NUL, without its LF.
std::string_view visibleText(const CataloguePiece& piece) {
  std::size_t end = piece.textLength;
  if (end > 0 && piece.text[end - 1] == '\n') --end;
  return {piece.text, end};
}

// Nothing a person sees: blanks, tabs and line ends only.
bool blank(const CataloguePiece& piece) {
  return visibleText(piece).find_first_not_of(" \t\r\v\f") == std::string_view::npos;
}

// A key text the module can look up, as a number; false for any other.
bool soundKey(std::string_view token, std::uint32_t& value) {
  if (token.empty() || token.size() > kKeyTextDigits || (token[0] == '0' && token.size() > 1)) {
    return false;
  }
  value = 0;
  for (const char c : token) {
    if (c >= '0' && c <= '9') value = value << 4 | static_cast<std::uint32_t>(c - '0');
    else if (c >= 'a' && c <= 'f') value = value << 4 | static_cast<std::uint32_t>(c - 'a' + 10);
    else return false;
  }
  return true;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

// UTF-16 without its mark still shows: one byte of nearly every pair is NUL.
const char* utf16Order(const unsigned char* bytes, std::size_t size) {
  if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return "little-endian";
  if (size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return "big-endian";
  const std::size_t sample = std::min(size, kSampleBytes) & ~std::size_t{1};
  if (sample < 4) return nullptr;
  std::size_t nulls[2] = {0, 0};
  for (std::size_t i = 0; i < sample; ++i) nulls[i % 2] += bytes[i] == '\0';
  const std::size_t pairs = sample / 2;
  if (nulls[1] * 2 >= pairs && nulls[0] * 8 <= pairs) return "little-endian";
  if (nulls[0] * 2 >= pairs && nulls[1] * 8 <= pairs) return "big-endian";
  return nullptr;
}

}  // namespace

std::string escapedCatalogueText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string result;
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    switch (c) {
      case '\\': result += "\\\\"; break;
      case '\t': result += "\\t"; break;
      case '\r': result += "\\r"; break;
      case '\n': result += "\\n"; break;
      default:
        if (c < 0x20 || c >= 0x7F) {
          result += "\\x";
          result += kHex[c >> 4];
          result += kHex[c & 0xF];
        } else {
          result += static_cast<char>(c);
        }
    }
  }
  return result;
}

KeyVerdict judgeKey(std::string_view token) {
  std::vector<std::string> faults;
  std::string meant(token);
  if (meant.rfind(kByteOrderMark, 0) == 0) {
    faults.push_back("a UTF-8 byte-order mark in front");
    meant.erase(0, kByteOrderMark.size());
  }
  if (const std::size_t equals = meant.find('='); equals != std::string::npos) {
    faults.push_back("no blank before the equals sign");
    meant.resize(equals);
  }
  if (meant.size() >= 2 && meant[0] == '0' && (meant[1] == 'x' || meant[1] == 'X')) {
    faults.push_back("a 0x prefix");
    meant.erase(0, 2);
  }
  bool hex = !meant.empty();
  for (const char c : meant) hex = hex && isHex(c);
  if (!hex) {
    faults.push_back(meant.empty() ? "no key in front of the equals sign" : "not hexadecimal");
    return {joined(faults), ""};
  }
  bool upper = false;
  for (char& c : meant) {
    if (c >= 'A' && c <= 'F') {
      upper = true;
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  if (upper) faults.push_back("upper case");
  const std::size_t digits = meant.find_first_not_of('0');
  if (meant.size() > 1 && digits != 0) {
    faults.push_back("leading zeros");
    meant.erase(0, digits == std::string::npos ? meant.size() - 1 : digits);
  }
  if (meant.size() > kKeyTextDigits) {
    faults.push_back("longer than 8 digits");
    meant.clear();
  }
  if (faults.empty()) return {};
  return {joined(faults), meant};
}

std::string_view keyToken(const CataloguePiece& piece) {
  const std::string_view text = visibleText(piece);
  std::size_t start = 0;
  while (start < text.size() && isScanSpace(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !isScanSpace(text[end])) ++end;
  return text.substr(start, end - start);
}

std::string piecePrefix(std::size_t offset) {
  return offset > 1 ? "from character " + std::to_string(offset) + ": " : std::string();
}

CatalogueLineKind pieceFindings(const CataloguePiece& piece, std::size_t offset, bool utf16,
                                std::vector<CatalogueFinding>& found) {
  const std::string prefix = piecePrefix(offset);
  const auto note = [&](bool fault, const std::string& text) {
    found.push_back({piece.lineNumber, fault, prefix + text});
  };
  const bool nul = piece.textLength < piece.length;
  const std::string nulNote =
      nul ? "a NUL byte at character " + std::to_string(offset + piece.textLength) +
                " ends the line for the module"
          : "";
  CatalogueLineParts parts;
  const CatalogueLineKind kind = splitCatalogueLine(piece, parts);
  switch (kind) {
    case CatalogueLineKind::skipped:
      if (piece.length > 0 && piece.text[0] == ' ' && !blank(piece)) {
        note(true, "begins with a space: the module skips this line");
      }
      break;
    case CatalogueLineKind::noEqualsSign: {
      if (utf16) break;  // the file's own note says why
      // A line of data that makes no entry is an entry lost, a catalogue cut short among them.
      const bool lost = !blank(piece);
      if (nul && std::memchr(piece.text + piece.textLength, '=',
                             piece.length - piece.textLength) != nullptr) {
        note(lost, nulNote + ": the equals sign behind it is not read, so the line makes no entry");
        break;
      }
      if (nul) note(false, nulNote);
      note(lost, "no equals sign: the module makes no entry of this line");
      break;
    }
    case CatalogueLineKind::entry:
      if (nul && !utf16) note(false, nulNote + ": what follows it is not read");
      break;
  }
  return kind;
}

std::string duplicateWords(std::string_view key, unsigned firstLine) {
  return "key '" + escapedCatalogueText(key) + "' is already on line " +
         std::to_string(firstLine) + ": this entry is never used";
}

void CatalogueBytes::lookAtHead(const unsigned char* bytes, std::size_t size) {
  started_ = true;
  // The sample stops at a Ctrl-Z, as the module's reading does.
  const auto* end = static_cast<const unsigned char*>(std::memchr(bytes, kCtrlZ, size));
  const std::size_t text = end != nullptr ? static_cast<std::size_t>(end - bytes) : size;
  utf16_ = utf16Order(bytes, text);
  byteOrderMark_ = text >= kByteOrderMark.size() &&
                   std::memcmp(bytes, kByteOrderMark.data(), kByteOrderMark.size()) == 0;
}

// Every byte of a pack passes here: a word at a time, each LF and each CR not followed by one
// marked by a bit and counted.
void CatalogueBytes::countLineEnds(const unsigned char* bytes, std::size_t size) {
  using Word = std::size_t;  // the machine's own word, 32 bits in the module
  constexpr Word kOnes = ~Word{0} / 0xFF;
  constexpr Word kLow7 = kOnes * 0x7F;
  const auto equal = [](Word word, unsigned char c) {
    const Word t = word ^ (kOnes * c);
    return ~(((t & kLow7) + kLow7) | t) & (kOnes * 0x80);
  };
  std::size_t at = 0;
  for (; size - at > sizeof(Word); at += sizeof(Word)) {
    Word word;
    std::memcpy(&word, bytes + at, sizeof word);
    const Word feeds = equal(word, '\n');
    // The LF behind each byte, the next word's first among them.
    constexpr Word kTopMark = Word{0x80} << (8 * (sizeof(Word) - 1));
    const Word feedAfter = feeds >> 8 | (bytes[at + sizeof(Word)] == '\n' ? kTopMark : 0);
    // A few marks a word at most: counted one by one, as the 32-bit build has no popcnt.
    for (Word marks = feeds; marks != 0; marks &= marks - 1) ++lineFeeds_;
    for (Word marks = equal(word, '\r') & ~feedAfter; marks != 0; marks &= marks - 1) {
      ++loneReturns_;
    }
  }
  for (; at < size; ++at) {
    if (bytes[at] == '\n') ++lineFeeds_;
    if (bytes[at] != '\r') continue;
    if (at + 1 == size) returnPending_ = true;
    else if (bytes[at + 1] != '\n') ++loneReturns_;
  }
}

void CatalogueBytes::block(const unsigned char* bytes, std::size_t size, bool lineEnds) {
  if (!started_) lookAtHead(bytes, size);
  std::size_t at = 0;
  if (!ended_) {
    const auto* stop = static_cast<const unsigned char*>(std::memchr(bytes, kCtrlZ, size));
    const std::size_t text = stop != nullptr ? static_cast<std::size_t>(stop - bytes) : size;
    if (lineEnds) {
      if (returnPending_ && (text == 0 || bytes[0] != '\n')) ++loneReturns_;
      returnPending_ = false;
      countLineEnds(bytes, text);
    }
    if (stop == nullptr) return;
    if (returnPending_) ++loneReturns_;  // the Ctrl-Z ends the file right behind it
    returnPending_ = false;
    ended_ = true;
    at = text + 1;
  }
  // Behind the Ctrl-Z: the lines the module would have taken for entries.
  behind_ += size - at;
  for (; at < size; ++at) {
    const unsigned char c = bytes[at];
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != kCtrlZ) behindShows_ = true;
    if (c == '\n') {
      entriesBehind_ += behindLineData_ && behindLineEquals_;
      behindLineStart_ = true;
      behindLineData_ = behindLineEquals_ = false;
      continue;
    }
    if (behindLineStart_) behindLineData_ = c != ';' && c != ' ' && c != '\r';
    behindLineStart_ = false;
    behindLineEquals_ = behindLineEquals_ || c == '=';
  }
}

std::vector<CatalogueFinding> CatalogueBytes::findings() const {
  std::vector<CatalogueFinding> found;
  const std::size_t loneReturns = loneReturns_ + (returnPending_ ? 1 : 0);
  if (utf16_ != nullptr) {
    found.push_back({0, true,
                     std::string("is UTF-16 (") + utf16_ +
                         "), which the module reads one byte at a time: save it as "
                         "ANSI, or as UTF-8 without a byte-order mark"});
  } else if (byteOrderMark_) {
    found.push_back({0, true,
                     "begins with a UTF-8 byte-order mark, which the module reads as "
                     "part of the first line: save it without one"});
  }
  if (utf16_ == nullptr && loneReturns > lineFeeds_) {
    found.push_back({0, true,
                     "ends its lines with a lone CR (" + std::to_string(loneReturns) +
                         " times), which the module does not take for a line end: it reads " +
                         (lineFeeds_ == 0 ? std::string("the whole file as one line")
                                          : "everything up to each LF as one line") +
                         "; save it with LF or CR LF line ends"});
  }
  if (ended_ && behindShows_) {
    const std::size_t hidden =
        entriesBehind_ + (!behindLineStart_ && behindLineData_ && behindLineEquals_ ? 1 : 0);
    found.push_back(
        {static_cast<unsigned>(lineFeeds_ + 1), hidden != 0,
         "a Ctrl-Z byte ends the file for the module: the " + std::to_string(behind_) +
             " bytes behind it" +
             (hidden == 0 ? std::string(" are")
                          : ", with " + std::to_string(hidden) +
                                (hidden == 1 ? " entry, are" : " entries, are")) +
             " never read"});
  }
  return found;
}

// The line ends are counted from the pieces, which have found them already.
void CatalogueFindings::block(const unsigned char* bytes, std::size_t size) {
  bytes_.block(bytes, size, false);
}

void CatalogueFindings::piece(const CataloguePiece& piece,
                              const CatalogueLineParts* ordinaryEntry) {
  if (gaveUp_) return;
  try {
    judge(piece, ordinaryEntry);
  } catch (const std::bad_alloc&) {
    // The catalogue's own load matters more than its notes.
    gaveUp_ = true;
    std::vector<std::uint64_t>().swap(firstLines_);
  }
}

void CatalogueFindings::keep(std::vector<CatalogueFinding>& found) {
  for (CatalogueFinding& finding : found) {
    if (found_.size() < most_) found_.push_back(std::move(finding));
    else ++leftOut_;
  }
  found.clear();
}

unsigned CatalogueFindings::firstLineOf(std::uint32_t key, unsigned line) {
  if ((keys_ + 1) * 2 > firstLines_.size()) {
    std::vector<std::uint64_t> old(std::max<std::size_t>(64, firstLines_.size() * 2));
    old.swap(firstLines_);
    keys_ = 0;
    for (const std::uint64_t held : old) {
      if (held != 0) {
        firstLineOf(static_cast<std::uint32_t>(held >> 32), static_cast<unsigned>(held));
      }
    }
  }
  const std::size_t mask = firstLines_.size() - 1;
  const auto spread = static_cast<std::size_t>((std::uint64_t{key} * 0x9E3779B97F4A7C15u) >> 32);
  for (std::size_t at = spread & mask;; at = (at + 1) & mask) {
    const std::uint64_t held = firstLines_[at];
    if (held == 0) {
      firstLines_[at] = std::uint64_t{key} << 32 | line;
      ++keys_;
      return line;
    }
    if (static_cast<std::uint32_t>(held >> 32) == key) return static_cast<unsigned>(held);
  }
}

// An ordinary line, whole, whose key can match: nothing to say of it but, perhaps, that its
// key came before. Most lines of a pack are these, and the reading in place has split them.
bool CatalogueFindings::plainEntry(const CataloguePiece& piece,
                                   const CatalogueLineParts* ordinaryEntry,
                                   std::uint32_t& key) const {
  if (ordinaryEntry == nullptr || piece.continued || bytes_.utf16()) return false;
  // Its only white space is the blank: a key not ended by one holds the equals sign, or is
  // 19 characters long, and is no sound key either way.
  return soundKey({piece.text, ordinaryEntry->keyLength}, key);
}

void CatalogueFindings::judge(const CataloguePiece& piece,
                              const CatalogueLineParts* ordinaryEntry) {
  offset_ = piece.continued ? offset_ : 1;
  const std::size_t offset = offset_;
  offset_ += piece.length;
  if (piece.inPlace) {
    bytes_.lineEnds(1, 0);
  } else {
    // Text mode has made each CR LF an LF: a CR left is a lone one.
    std::size_t loneReturns = 0;
    for (const char* at = piece.text; (at = static_cast<const char*>(std::memchr(
                                           at, '\r', piece.length - (at - piece.text)))) != nullptr;
         ++at) {
      ++loneReturns;
    }
    const bool fed = piece.length > 0 && piece.text[piece.length - 1] == '\n';
    bytes_.lineEnds(fed ? 1 : 0, loneReturns);
  }
  std::uint32_t key;
  if (piece.length > 0 && piece.text[0] == ';' && piece.textLength == piece.length) return;
  if (plainEntry(piece, ordinaryEntry, key)) {
    if (const unsigned first = firstLineOf(key, piece.lineNumber); first != piece.lineNumber) {
      const std::string_view token = keyToken(piece);
      scratch_.push_back({piece.lineNumber, true, duplicateWords(token, first)});
      keep(scratch_);
    }
    return;
  }
  if (pieceFindings(piece, offset, bytes_.utf16(), scratch_) == CatalogueLineKind::entry &&
      !bytes_.utf16()) {
    const std::string_view token = keyToken(piece);
    if (soundKey(token, key)) {
      if (const unsigned first = firstLineOf(key, piece.lineNumber); first != piece.lineNumber) {
        scratch_.push_back(
            {piece.lineNumber, true, piecePrefix(offset) + duplicateWords(token, first)});
      }
    } else if (const KeyVerdict verdict = judgeKey(token); !verdict.faults.empty()) {
      const std::string_view kept = token.substr(0, sizeof(CatalogueEntry::key) - 1);
      scratch_.push_back({piece.lineNumber, true,
                          piecePrefix(offset) + "key '" + escapedCatalogueText(kept) +
                              "' can never match: " + verdict.faults +
                              (verdict.meant.empty() ? "" : "; write " + verdict.meant)});
    }
  }
  if (!scratch_.empty()) keep(scratch_);
}

void CatalogueFindings::finish() noexcept {
  try {
    order();
  } catch (const std::bad_alloc&) {
    gaveUp_ = true;
  }
}

void CatalogueFindings::order() {
  std::vector<CatalogueFinding> whole = bytes_.findings();
  std::vector<CatalogueFinding> ordered;
  for (CatalogueFinding& finding : whole) {
    if (finding.line == 0) ordered.push_back(std::move(finding));
  }
  // The file's own notes first: a line's that they push past the bound is left out.
  for (CatalogueFinding& finding : found_) ordered.push_back(std::move(finding));
  found_.clear();
  keep(ordered);
  for (CatalogueFinding& finding : whole) {
    if (finding.line != 0) ordered.push_back(std::move(finding));
  }
  keep(ordered);
}
