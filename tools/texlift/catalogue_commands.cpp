// texlift catalogue and texlift lookup: the catalogue as the module holds it.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "catalogue/catalogue_reader.h"
#include "command.h"
#include "pack_analysis.h"
#include "pack_checks.h"
#include "paths.h"
#include "platform/files.h"

namespace tool {
namespace {

constexpr const char* kCatalogueHelp =
    "Reads FILE by the module's own rules and prints every entry the module holds, in\n"
    "file order, one a line: the key, a tab, the file name. Bytes that would not show are\n"
    "written \\\\ \\t \\r \\n, or \\x and two hex digits for any other byte below 0x20 or from\n"
    "0x7F up. Lines that are skipped, or that have no equals sign, give no entry; of two\n"
    "entries with one key the module only ever uses the first. FILE is a catalogue, or a\n"
    "pack's folder holding config.cfg.\n";

constexpr const char* kLookupHelp =
    "Prints the file name, inside textures\\, that the module uses for KEY, written as\n"
    "texlift catalogue writes it. Prints \"not found\" on standard error and exits 1 when\n"
    "no entry has exactly that key (case and every byte count); for a key the module never\n"
    "looks up (upper case, leading zeros, 0x) it names the key it would look up instead.\n"
    "FILE is a catalogue, or a pack's folder holding config.cfg.\n";

// The entries of the catalogue an argument names (a pack's folder or the file), in file
// order, read line by line by the module's own rules; false when it does not open.
bool readEntries(const std::string& named, std::vector<CatalogueEntry>& entries) {
  const PackLocation location = locatePack(named);
  const platform::File file(openPath(location.path, "rb"));
  if (!file) {
    std::string why = whyNotOpen(location.path);
    usageError("cannot open '" + location.catalogue + "'" + (why.empty() ? "" : ": it " + why));
    return false;
  }
  CatalogueLineReader reader(file.get());
  CatalogueLine line;
  CatalogueEntry entry;
  while (reader.next(line)) {
    if (parseCatalogueLine(line, entry) == CatalogueLineKind::entry) entries.push_back(entry);
  }
  return true;
}

int listCatalogue(const std::string& path) {
  std::vector<CatalogueEntry> entries;
  if (!readEntries(path, entries)) return kUsage;
  for (const CatalogueEntry& entry : entries) {
    say(stdout, "%s\t%s\n", escaped(entry.key).c_str(), escaped(entry.fileName).c_str());
  }
  return kDone;
}

int lookUp(const std::string& path, const std::string& key) {
  std::vector<CatalogueEntry> entries;
  if (!readEntries(path, entries)) return kUsage;
  for (const CatalogueEntry& entry : entries) {
    if (key == entry.key) {
      say(stdout, "%s\n", escaped(entry.fileName).c_str());
      return kDone;
    }
  }
  const KeyVerdict verdict = judgeKey(key);
  if (!verdict.meant.empty()) {
    say(stderr,
        "not found: '%s' is no key the module looks up (%s); its keys are lower-case "
        "hexadecimal without leading zeros: texlift lookup %s %s\n",
        escaped(key.c_str()).c_str(), verdict.faults.c_str(), path.c_str(),
        verdict.meant.c_str());
  } else {
    say(stderr, "not found\n");
  }
  return kNotFound;
}

}  // namespace

Command addCatalogueCommand(CLI::App& tool) {
  CLI::App& line = addCommand(tool, "catalogue",
                              "every entry the module holds from a catalogue, in order",
                              kCatalogueHelp);
  auto path = std::make_shared<std::string>();
  addArgument(line, "FILE", *path, "the catalogue, a config.cfg, or the pack's folder");
  return {&line, [path] { return listCatalogue(*path); }};
}

Command addLookupCommand(CLI::App& tool) {
  CLI::App& line = addCommand(tool, "lookup", "the file name the module uses for KEY",
                              kLookupHelp);
  auto path = std::make_shared<std::string>();
  auto key = std::make_shared<std::string>();
  addArgument(line, "FILE", *path, "the catalogue, a config.cfg, or the pack's folder");
  addArgument(line, "KEY", *key, "a key text, as the module writes it");
  return {&line, [path, key] { return lookUp(*path, *key); }};
}

}  // namespace tool
