#include "catalogue/catalogue_reader.h"

#include <cstring>

namespace {

constexpr int kEnd = -1;
constexpr unsigned char kCtrlZ = 0x1A;
constexpr std::size_t kKeyChars = sizeof(CatalogueEntry::key) - 1;

// The white space of a scanf %s conversion.
bool isScanSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

int CatalogueLineReader::rawByte() {
  if (position_ == filled_) {
    if (ended_) return kEnd;
    filled_ = std::fread(buffer_, 1, sizeof buffer_, file_);
    position_ = 0;
    if (filled_ == 0) {
      ended_ = true;  // the end, or a read error: both end the reading
      return kEnd;
    }
  }
  return buffer_[position_++];
}

int CatalogueLineReader::character() {
  const int c = rawByte();
  if (c == kEnd || c == kCtrlZ) {
    ended_ = true;
    position_ = filled_;
    return kEnd;
  }
  if (c != '\r') return c;
  const int after = rawByte();
  if (after == '\n') return '\n';
  if (after != kEnd) --position_;  // a lone CR stays; the byte after it is read next
  return '\r';
}

bool CatalogueLineReader::next(CatalogueLine& line) {
  std::size_t length = 0;
  while (length < kCatalogueLineChars) {
    const int c = character();
    if (c == kEnd) break;
    line.text[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  if (length == 0) return false;
  line.text[length] = '\0';
  line.length = length;
  line.lineNumber = lineNumber_;
  line.continued = midLine_;
  midLine_ = line.text[length - 1] != '\n';
  if (!midLine_) ++lineNumber_;
  return true;
}

CatalogueLineKind parseCatalogueLine(const CatalogueLine& line, CatalogueEntry& entry) {
  const char* text = line.text;
  if (text[0] == ';' || text[0] == ' ' || text[0] == '\n') return CatalogueLineKind::skipped;

  std::size_t end = strnlen(text, line.length);
  if (end > 0 && text[end - 1] == '\n') --end;

  const void* equalsSign = std::memchr(text, '=', end);
  if (equalsSign == nullptr) return CatalogueLineKind::noEqualsSign;

  entry = CatalogueEntry{};
  std::size_t i = 0;
  while (i < end && isScanSpace(text[i])) ++i;
  for (std::size_t k = 0; k < kKeyChars && i < end && !isScanSpace(text[i]); ++k, ++i) {
    entry.key[k] = text[i];
  }

  std::size_t name = static_cast<std::size_t>(static_cast<const char*>(equalsSign) - text) + 1;
  while (name < end && text[name] == ' ') ++name;
  std::memcpy(entry.fileName, text + name, end - name);
  return CatalogueLineKind::entry;
}
