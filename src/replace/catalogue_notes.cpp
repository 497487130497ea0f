#include "replace/catalogue_notes.h"

#include "log/texlift_log.h"

void logCatalogueNotes(const char* cataloguePath, CatalogueFindings& findings) noexcept {
  findings.finish();
  const auto& found = findings.findings();
  for (const CatalogueFinding& finding : found) {
    if (finding.line == 0) logCounted("%s: %s", cataloguePath, finding.text.c_str());
    else logCounted("%s:%u: %s", cataloguePath, finding.line, finding.text.c_str());
  }
  if (found.empty() && !findings.gaveUp()) return;
  const std::size_t all = found.size() + findings.leftOut();
  if (findings.leftOut() > 0 || findings.gaveUp()) {
    logCounted("%s: %s%zu notes on the catalogue itself, %zu of them left out here; run "
               "`texlift check textures` for more",
               cataloguePath, findings.gaveUp() ? "at least " : "", all, all - found.size());
  } else {
    logCounted("%s: %zu %s on the catalogue itself; run `texlift check textures` for more",
               cataloguePath, all, all == 1 ? "note" : "notes");
  }
}
