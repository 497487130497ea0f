#pragma once
// What is wrong with the catalogue itself, in texlift.log right after its line: the notes
// texlift check makes of it, in its words, so that a player sees why a pack does less than
// it seems to without running the tool. No file of the pack is opened for them.
#include <cstddef>

#include "catalogue/catalogue_findings.h"

// As many as the log names of the textures met; the rest are counted.
constexpr std::size_t kMostCatalogueNotes = 2000;

void logCatalogueNotes(const char* cataloguePath, CatalogueFindings& findings) noexcept;
