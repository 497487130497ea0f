#include "catalogue/live_catalogue.h"

#include <cstring>
#include <utility>

#include "intercept/intercept.h"

LiveCatalogue::~LiveCatalogue() = default;

bool LiveCatalogue::fileFor(const char* key, char (&name)[kNameSize]) const noexcept {
  // Counted before the catalogue is read, so that replace, which swaps first and counts
  // after, either sees this lookup or this lookup sees the new catalogue.
  lookups_.fetch_add(1);
  const char* found = current_.load()->fileFor(key);
  const std::size_t length = found != nullptr ? strnlen(found, kNameSize - 1) : 0;
  std::memcpy(name, found != nullptr ? found : "", length);
  name[length] = '\0';
  lookups_.fetch_sub(1);
  return found != nullptr;
}

void LiveCatalogue::replace(std::unique_ptr<TextureCatalogue> fresh) noexcept {
  current_.exchange(fresh.get());
  for (int tries = 0; lookups_.load() != 0; ++tries) intercept::giveWay(tries);
  std::unique_ptr<TextureCatalogue> old = std::exchange(owned_, std::move(fresh));
  // The first catalogue is a member of the caller's: its memory goes by a move out of it.
  if (old == nullptr) TextureCatalogue gone(std::move(first_));
}
