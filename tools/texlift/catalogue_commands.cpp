// texlift catalogue and texlift lookup: the catalogue as the module holds it.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <memory>

#include "catalogue/texture_catalogue.h"
#include "command.h"

namespace tool {
namespace {

constexpr const char* kCatalogueHelp =
    "Reads FILE by the module's own rules and prints every entry the module holds, in\n"
    "file order, one a line: the key, a tab, the file name. Bytes that would not show are\n"
    "written \\\\ \\t \\r \\n, or \\x and two hex digits for any other byte below 0x20 or from\n"
    "0x7F up. Lines that are skipped, or that have no equals sign, give no entry; of two\n"
    "entries with one key the module only ever uses the first.\n";

constexpr const char* kLookupHelp =
    "Prints the file name, inside textures\\, that the module uses for KEY, written as\n"
    "texlift catalogue writes it. Prints \"not found\" on standard error and exits 1 when\n"
    "no entry has exactly that key (case and every byte count).\n";

int listCatalogue(const std::string& path) {
  TextureCatalogue catalogue;
  if (!catalogue.load(path.c_str())) return usageError("cannot open '" + path + "'");
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const CatalogueEntry& entry = catalogue.entry(i);
    std::printf("%s\t%s\n", escaped(entry.key).c_str(), escaped(entry.fileName).c_str());
  }
  return kDone;
}

int lookUp(const std::string& path, const std::string& key) {
  TextureCatalogue catalogue;
  if (!catalogue.load(path.c_str())) return usageError("cannot open '" + path + "'");
  const char* fileName = catalogue.fileFor(key.c_str());
  if (fileName == nullptr) {
    std::fputs("not found\n", stderr);
    return kNotFound;
  }
  std::printf("%s\n", escaped(fileName).c_str());
  return kDone;
}

}  // namespace

Command addCatalogueCommand(CLI::App& tool) {
  CLI::App& line = addCommand(tool, "catalogue",
                              "every entry the module holds from a catalogue, in order",
                              kCatalogueHelp);
  auto path = std::make_shared<std::string>();
  addArgument(line, "FILE", *path, "the catalogue, a config.cfg");
  return {&line, [path] { return listCatalogue(*path); }};
}

Command addLookupCommand(CLI::App& tool) {
  CLI::App& line = addCommand(tool, "lookup", "the file name the module uses for KEY",
                              kLookupHelp);
  auto path = std::make_shared<std::string>();
  auto key = std::make_shared<std::string>();
  addArgument(line, "FILE", *path, "the catalogue, a config.cfg");
  addArgument(line, "KEY", *key, "a key text, as the module writes it");
  return {&line, [path, key] { return lookUp(*path, *key); }};
}

}  // namespace tool
