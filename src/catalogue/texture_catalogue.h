#pragma once
#include <cstddef>
#include <vector>

// One line of the catalogue: a key and the name of its file inside textures\.
// Both texts are NUL-terminated and zero behind the terminator.
struct CatalogueEntry {
  char key[20];
  char fileName[260];
};

// The catalogue in file order. Duplicated keys are kept; a lookup sees the first one.
class TextureCatalogue {
 public:
  // Appends one entry for each data line of the file at path. False only when the file
  // cannot be opened. Memory running out is not answered here.
  bool load(const char* path);

  // Keys compare as whole byte strings, case included.
  bool contains(const char* key) const;
  // The file name of the first entry with that key, or null.
  const char* fileFor(const char* key) const;

  std::size_t size() const { return entries_.size(); }
  const CatalogueEntry& entry(std::size_t index) const { return entries_[index]; }

 private:
  const CatalogueEntry* firstWithKey(const char* key) const;

  std::vector<CatalogueEntry> entries_;
};
