#include "catalogue/texture_catalogue.h"

#include <cstring>
#include <memory>

#include "catalogue/catalogue_reader.h"
#include "platform/files.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool TextureCatalogue::load(const char* path) {
  const std::unique_ptr<std::FILE, FileCloser> file(platform::openFile(path, "rb"));
  if (!file) return false;
  CatalogueLineReader reader(file.get());
  CatalogueLine line;
  CatalogueEntry entry;
  while (reader.next(line)) {
    if (parseCatalogueLine(line, entry) == CatalogueLineKind::entry) entries_.push_back(entry);
  }
  return true;
}

const CatalogueEntry* TextureCatalogue::firstWithKey(const char* key) const {
  // Stored keys are zero behind their terminator, so a key padded the same way compares as
  // one fixed-size block. A key of 20 characters or more equals no stored key.
  char padded[sizeof(CatalogueEntry::key)] = {};
  const std::size_t length = strnlen(key, sizeof padded);
  if (length == sizeof padded) return nullptr;
  std::memcpy(padded, key, length);
  for (const CatalogueEntry& entry : entries_) {
    if (std::memcmp(entry.key, padded, sizeof padded) == 0) return &entry;
  }
  return nullptr;
}

bool TextureCatalogue::contains(const char* key) const { return firstWithKey(key) != nullptr; }

const char* TextureCatalogue::fileFor(const char* key) const {
  const CatalogueEntry* entry = firstWithKey(key);
  return entry != nullptr ? entry->fileName : nullptr;
}
