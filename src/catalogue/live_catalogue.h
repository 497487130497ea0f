#pragma once
// The catalogue the game's lookups see while the game runs. A catalogue read anew takes its
// place whole, so a lookup sees the old one or the new one, never a mix; the one replaced is
// freed once no lookup is still in it. Lookups copy the name out, so none holds on to it.
#include <atomic>
#include <memory>

#include "catalogue/texture_catalogue.h"

// Called inside each lookup, in the catalogue it looks in, so that a test can hold a lookup
// there while the catalogue is replaced. A dormant pointer: null, and nothing is called,
// unless a test sets it.
using InsideLookup = void (*)();
extern InsideLookup insideLookup;

class LiveCatalogue {
 public:
  static constexpr int kNameSize = sizeof(CatalogueEntry::fileName);

  // first is the catalogue read at the start; it stays the caller's, emptied once replaced.
  explicit LiveCatalogue(TextureCatalogue& first) noexcept : first_(first), current_(&first) {}
  ~LiveCatalogue();
  LiveCatalogue(const LiveCatalogue&) = delete;
  LiveCatalogue& operator=(const LiveCatalogue&) = delete;

  // The file name of the first entry with that key, copied into name; false, name empty,
  // when the key is not catalogued. Any thread, any time; never allocates.
  bool fileFor(const char* key, char (&name)[kNameSize]) const noexcept;

  // The catalogue now, for the one thread that replaces it.
  const TextureCatalogue& now() const noexcept { return *current_.load(); }

  // fresh takes the place of the catalogue now, which is freed once the lookups in it are
  // done. One thread at a time.
  void replace(std::unique_ptr<TextureCatalogue> fresh) noexcept;

 private:
  TextureCatalogue& first_;
  std::atomic<const TextureCatalogue*> current_;
  std::unique_ptr<TextureCatalogue> owned_;  // the catalogue now, once it is not first_
  // Lookups in progress, counted by the parity of the replacements made when each began: a
  // replacement waits only for those begun before it, never for a stream of later ones.
  std::atomic<unsigned> replacements_{0};
  mutable std::atomic<int> lookups_[2] = {0, 0};
};
