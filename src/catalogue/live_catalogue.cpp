#include "catalogue/live_catalogue.h"

#include <cstring>
#include <utility>

#include "intercept/intercept.h"

InsideLookup insideLookup = nullptr;

LiveCatalogue::~LiveCatalogue() = default;

bool LiveCatalogue::fileFor(const char* key, char (&name)[kNameSize]) const noexcept {
  // Counted under the replacements seen, then seen again: a replacement that came between
  // may not have waited for this count, so it is taken under the newer one instead.
  unsigned seen = replacements_.load();
  lookups_[seen & 1].fetch_add(1);
  for (unsigned now; (now = replacements_.load()) != seen; seen = now) {
    lookups_[now & 1].fetch_add(1);
    lookups_[seen & 1].fetch_sub(1);
  }
  const TextureCatalogue& catalogue = *current_.load();
  if (insideLookup != nullptr) insideLookup();
  const char* found = catalogue.fileFor(key);
  const std::size_t length = found != nullptr ? strnlen(found, kNameSize - 1) : 0;
  std::memcpy(name, found != nullptr ? found : "", length);
  name[length] = '\0';
  lookups_[seen & 1].fetch_sub(1);
  return found != nullptr;
}

void LiveCatalogue::replace(std::unique_ptr<TextureCatalogue> fresh) noexcept {
  current_.store(fresh.get());
  // Lookups counted under the parity before this one may hold the catalogue replaced; the
  // ones after see the new catalogue.
  const unsigned before = replacements_.fetch_add(1);
  for (int tries = 0; lookups_[before & 1].load() != 0; ++tries) intercept::giveWay(tries);
  std::unique_ptr<TextureCatalogue> old = std::exchange(owned_, std::move(fresh));
  // The first catalogue is a member of the caller's: its memory goes by a move out of it.
  if (old == nullptr) TextureCatalogue gone(std::move(first_));
}
