#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_index.h"
#include "catalogue/catalogue_text.h"

class CatalogueReadWatcher;

// One line of the catalogue: a key and the name of its file inside textures\.
// Both texts are NUL-terminated and zero behind the terminator.
struct CatalogueEntry {
  char key[20];
  char fileName[260];
};

// The catalogue in file order. Duplicated keys are kept; a lookup sees the first one.
// Entries are held packed, each no larger than its own texts, so that the catalogue with its
// index takes no more room than a plain array of CatalogueEntry would.
class TextureCatalogue {
 public:
  TextureCatalogue() = default;
  // Once its index is whole, so that no thread is still building into what moves.
  TextureCatalogue(TextureCatalogue&& other) noexcept;

  // Appends one entry for each data line of the file at path. False when the file cannot be
  // opened or memory runs out; then nothing is appended. The index that lookups need is
  // left to be built, by buildIndex or else by the first lookup. Not while another thread
  // may be using the catalogue. watcher, when given, is told what the reading reads.
  bool load(const char* path, CatalogueReadWatcher* watcher = nullptr);

  // Builds the index if the last load left it to be built. Any thread may call it, and may
  // look up at the same time: one thread builds and the others wait for it. The module
  // calls it on a thread of its own for a large catalogue, so the game's start does not wait.
  void buildIndex() const noexcept;

  // Keys compare as whole byte strings, case included. Neither allocates.
  bool contains(const char* key) const;
  // The file name of the first entry with that key, or null.
  const char* fileFor(const char* key) const;

  std::size_t size() const { return starts_.size(); }
  CatalogueEntry entry(std::size_t index) const;

  // Every byte the entries and the index hold.
  std::size_t memoryBytes() const;

 private:
  std::string_view keyAt(std::size_t index) const;
  const char* fileNameAt(std::size_t index) const;
  bool appendFile(std::FILE* file, CatalogueReadWatcher* watcher);
  void reserveIndex();
  void awaitIndex() const noexcept {
    if (indexState_.load(std::memory_order_acquire) != kIndexed) buildIndex();
  }

  // Each entry: its key's length, where its file name starts behind the key, then the key's
  // and the file name's characters (shared where they overlap) and a NUL.
  CatalogueText text_;
  std::vector<std::uint32_t> starts_;
  // Filled once after a load, by whichever thread comes first.
  mutable CatalogueIndex index_;
  enum IndexState { kIndexed, kToBuild, kBuilding };
  mutable std::atomic<int> indexState_{kIndexed};
};
