#include "catalogue/texture_catalogue.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "catalogue/catalogue_reader.h"
#include "intercept/intercept.h"
#include "platform/files.h"

namespace {

constexpr std::size_t kRecordHead = 2;  // the key's length, where the file name starts

// A key or a file name, a word at a time: calling the Windows runtime's memcpy costs more
// than copying the twenty-odd bytes of a typical one.
void copyText(char* to, const char* from, std::size_t bytes) {
  for (; bytes >= 4; bytes -= 4, to += 4, from += 4) std::memcpy(to, from, 4);
  for (; bytes > 0; --bytes) *to++ = *from++;
}

}  // namespace

TextureCatalogue::TextureCatalogue(TextureCatalogue&& other) noexcept
    : text_((other.awaitIndex(), std::move(other.text_))),
      starts_(std::move(other.starts_)),
      index_(std::move(other.index_)) {}

bool TextureCatalogue::load(const char* path, CatalogueReadWatcher* watcher) {
  const CatalogueText::Mark oldText = text_.mark();
  const std::size_t oldCount = starts_.size();
  try {
    const platform::File file(platform::openFile(path, "rb"));
    if (!file) return false;
    if (appendFile(file.get(), watcher)) {
      reserveIndex();
      return true;
    }
  } catch (const std::bad_alloc&) {
  }
  // Too large for this process: the catalogue stays as it was.
  text_.rollBack(oldText);
  starts_.resize(oldCount);
  return false;
}

void TextureCatalogue::reserveIndex() {
  CatalogueIndex index;
  index.reserve(static_cast<std::uint32_t>(size()));
  index_ = std::move(index);
  // The room left at the end is kept for the next load unless it would take the catalogue
  // past what a plain array of entries would take.
  if (memoryBytes() > sizeof(CatalogueEntry) * size()) text_.trim();
  indexState_.store(kToBuild, std::memory_order_release);
}

void TextureCatalogue::buildIndex() const noexcept {
  int expected = kToBuild;
  if (indexState_.compare_exchange_strong(expected, kBuilding, std::memory_order_acquire)) {
    index_.fill([this](std::uint32_t entry) { return keyAt(entry); });
    indexState_.store(kIndexed, std::memory_order_release);
    return;
  }
  // Another thread is building it: a lookup before the index is whole would miss.
  for (int tries = 0; indexState_.load(std::memory_order_acquire) != kIndexed; ++tries) {
    intercept::giveWay(tries);
  }
}

// Appends the file's entries; false when they would not fit 32-bit offsets.
bool TextureCatalogue::appendFile(std::FILE* file, CatalogueReadWatcher* watcher) {
  CatalogueLineReader reader(file);
  reader.watch(watcher);
  CatalogueLine scratch;
  const char* line;
  CatalogueLineParts parts;
  while (reader.nextEntry(scratch, line, parts)) {
    // The key, then the file name from where it goes on past the key (it may start inside).
    const std::size_t keyEnd = parts.keyStart + parts.keyLength;
    const std::size_t rest = std::max(keyEnd, parts.nameStart);
    const std::size_t stored = parts.keyLength + (parts.end - rest);
    std::uint32_t start;
    char* record = text_.append(kRecordHead + stored + 1, start);
    if (record == nullptr) return false;
    starts_.push_back(start);
    record[0] = static_cast<char>(parts.keyLength);
    record[1] = static_cast<char>(std::min(parts.nameStart, keyEnd) - parts.keyStart);
    copyText(record + kRecordHead, line + parts.keyStart, parts.keyLength);
    copyText(record + kRecordHead + parts.keyLength, line + rest, parts.end - rest);
    record[kRecordHead + stored] = '\0';
  }
  return true;
}

std::string_view TextureCatalogue::keyAt(std::size_t index) const {
  const char* record = text_.at(starts_[index]);
  return {record + kRecordHead, static_cast<std::size_t>(record[0])};
}

const char* TextureCatalogue::fileNameAt(std::size_t index) const {
  const char* record = text_.at(starts_[index]);
  return record + kRecordHead + record[1];
}

CatalogueEntry TextureCatalogue::entry(std::size_t index) const {
  CatalogueEntry entry{};
  const std::string_view key = keyAt(index);
  std::memcpy(entry.key, key.data(), key.size());
  const char* fileName = fileNameAt(index);
  std::memcpy(entry.fileName, fileName, std::strlen(fileName));
  return entry;
}

bool TextureCatalogue::contains(const char* key) const { return fileFor(key) != nullptr; }

const char* TextureCatalogue::fileFor(const char* key) const {
  // A key longer than any stored one is cut where it can no longer match.
  const std::string_view whole(key, strnlen(key, sizeof(CatalogueEntry::key)));
  awaitIndex();
  const std::int64_t found =
      index_.find(whole, [this](std::uint32_t entry) { return keyAt(entry); });
  return found != CatalogueIndex::kNone ? fileNameAt(static_cast<std::size_t>(found)) : nullptr;
}

std::size_t TextureCatalogue::memoryBytes() const {
  return text_.memoryBytes() + starts_.capacity() * sizeof(std::uint32_t) + index_.memoryBytes();
}
