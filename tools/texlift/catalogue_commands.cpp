// texlift catalogue and texlift lookup: the catalogue as the module holds it.
#include <cstdio>

#include "catalogue/texture_catalogue.h"
#include "command.h"

namespace tool {
namespace {

constexpr const char* kCatalogueHelp =
    "usage: texlift catalogue FILE\n"
    "\n"
    "Reads FILE by the module's own rules and prints every entry the module holds, in\n"
    "file order, one a line: the key, a tab, the file name. Bytes that would not show are\n"
    "written \\\\ \\t \\r \\n, or \\x and two hex digits for any other byte below 0x20 or from\n"
    "0x7F up. Lines that are skipped, or that have no equals sign, give no entry; of two\n"
    "entries with one key the module only ever uses the first.\n";

constexpr const char* kLookupHelp =
    "usage: texlift lookup FILE KEY\n"
    "\n"
    "Prints the file name, inside textures\\, that the module uses for KEY, written as\n"
    "texlift catalogue writes it. Prints \"not found\" on standard error and exits 1 when\n"
    "no entry has exactly that key (case and every byte count).\n";

}  // namespace

int catalogueCommand(const Arguments& arguments) {
  if (wantsHelp(arguments)) {
    std::fputs(kCatalogueHelp, stdout);
    return kDone;
  }
  if (arguments.size() != 1) return usageError("usage: texlift catalogue FILE");
  TextureCatalogue catalogue;
  if (!catalogue.load(arguments[0].c_str())) {
    return usageError("cannot open '" + arguments[0] + "'");
  }
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const CatalogueEntry& entry = catalogue.entry(i);
    std::printf("%s\t%s\n", escaped(entry.key).c_str(), escaped(entry.fileName).c_str());
  }
  return kDone;
}

int lookupCommand(const Arguments& arguments) {
  if (wantsHelp(arguments)) {
    std::fputs(kLookupHelp, stdout);
    return kDone;
  }
  if (arguments.size() != 2) return usageError("usage: texlift lookup FILE KEY");
  TextureCatalogue catalogue;
  if (!catalogue.load(arguments[0].c_str())) {
    return usageError("cannot open '" + arguments[0] + "'");
  }
  const char* fileName = catalogue.fileFor(arguments[1].c_str());
  if (fileName == nullptr) {
    std::fputs("not found\n", stderr);
    return kNotFound;
  }
  std::printf("%s\n", escaped(fileName).c_str());
  return kDone;
}

}  // namespace tool
