// The catalogue's bytes as a whole: the module reads one byte a character, LF ends a line,
// the first Ctrl-Z ends the file, and no byte-order mark means anything to it.
#include <algorithm>
#include <string>

#include "catalogue/catalogue_findings.h"

#include "pack_checks.h"

namespace tool {

EncodingVerdict judgeEncoding(const std::string& bytes) {
  // In the module's blocks, as its reader hands them on.
  CatalogueBytes read;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t at = 0; at < bytes.size(); at += kCatalogueBlockBytes) {
    read.block(data + at, std::min(kCatalogueBlockBytes, bytes.size() - at));
  }
  EncodingVerdict verdict;
  verdict.utf16 = read.utf16();
  for (const CatalogueFinding& finding : read.findings()) {
    verdict.notes.push_back(
        {finding.line, -1, finding.fault ? Severity::fault : Severity::warning, finding.text});
  }
  return verdict;
}

}  // namespace tool
