// Any bytes as config.cfg: the module's catalogue must hold exactly the entries of a second,
// plain reading of the same rules, and its lookups give the first of them with a key; the
// findings its load makes are those of a reading of every line.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <string>
#include <vector>

#include "scratch_file.h"
#include "catalogue/catalogue_findings.h"
#include "catalogue/texture_catalogue.h"

namespace {

struct Entry {
  std::string key, fileName;
};

// The rules, read straight off the whole text: text mode first, then lines of at most 259
// characters, then each line on its own.
std::vector<Entry> plainReading(const std::uint8_t* data, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size && data[i] != 0x1A; ++i) {
    if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;  // CR LF reads as LF
    text += static_cast<char>(data[i]);
  }
  std::vector<Entry> entries;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = at;
    while (end < text.size() && end - at < 259 && text[end] != '\n') ++end;
    if (end < text.size() && text[end] == '\n' && end - at < 259) ++end;
    std::string line = text.substr(at, end - at);
    at = end;
    line = line.substr(0, line.find('\0'));  // a NUL ends the line's text
    if (line.empty() || line[0] == ';' || line[0] == ' ' || line[0] == '\n') continue;
    if (line.back() == '\n') line.pop_back();
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::size_t keyStart = line.find_first_not_of(" \t\n\v\f\r");
    const std::size_t keyEnd = line.find_first_of(" \t\n\v\f\r", keyStart);
    Entry entry;
    entry.key = line.substr(keyStart, std::min<std::size_t>(keyEnd - keyStart, 19));
    const std::size_t name = line.find_first_not_of(' ', equals + 1);
    entry.fileName = name == std::string::npos ? "" : line.substr(name);
    entries.push_back(entry);
  }
  return entries;
}

std::vector<std::string> texts(CatalogueFindings& findings) {
  findings.finish();
  std::vector<std::string> lines;
  for (const CatalogueFinding& finding : findings.findings()) {
    lines.push_back(std::to_string(finding.line) + ": " + finding.text);
  }
  return lines;
}

// The findings of the load, which reads most lines in place, against those of next().
void compareFindings(const char* path) {
  CatalogueFindings inPlace(100000);
  TextureCatalogue catalogue;
  if (!catalogue.load(path, &inPlace)) std::abort();
  CatalogueFindings lineByLine(100000);
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) std::abort();
  {
    CatalogueLineReader reader(file);
    reader.watch(&lineByLine);
    CatalogueLine line;
    while (reader.next(line)) {
    }
  }
  std::fclose(file);
  const std::vector<std::string> found = texts(inPlace), expected = texts(lineByLine);
  if (found != expected) {
    std::fprintf(stderr, "%zu findings in place, %zu line by line\n", found.size(),
                 expected.size());
    for (std::size_t i = 0; i < found.size() || i < expected.size(); ++i) {
      std::fprintf(stderr, "  %s | %s\n", i < found.size() ? found[i].c_str() : "",
                   i < expected.size() ? expected[i].c_str() : "");
    }
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const FuzzScratchFile scratch("catalogue-fuzz");
  const char* path = scratch.write(data, size);

  compareFindings(path);
  TextureCatalogue catalogue;
  if (!catalogue.load(path)) std::abort();
  const std::vector<Entry> expected = plainReading(data, size);
  if (catalogue.size() != expected.size()) {
    std::fprintf(stderr, "%zu entries, the plain reading gives %zu\n", catalogue.size(),
                 expected.size());
    std::abort();
  }
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const CatalogueEntry& entry = catalogue.entry(i);
    // Both texts zero behind their terminator, and each as the plain reading has it.
    const bool keyMatches = std::string(entry.key) == expected[i].key &&
                            entry.key[sizeof entry.key - 1] == '\0';
    const bool nameMatches = std::string(entry.fileName) == expected[i].fileName &&
                             entry.fileName[sizeof entry.fileName - 1] == '\0';
    if (!keyMatches || !nameMatches) {
      std::fprintf(stderr, "entry %zu: '%s' = '%s', the plain reading gives '%s' = '%s'\n", i,
                   entry.key, entry.fileName, expected[i].key.c_str(),
                   expected[i].fileName.c_str());
      std::abort();
    }
    for (std::size_t k = std::strlen(entry.key); k < sizeof entry.key; ++k) {
      if (entry.key[k] != '\0') std::abort();
    }
    for (std::size_t k = std::strlen(entry.fileName); k < sizeof entry.fileName; ++k) {
      if (entry.fileName[k] != '\0') std::abort();
    }
  }

  // Every key and a near miss of each, against the first entry in file order with that key.
  std::unordered_map<std::string, std::string> first;
  for (const Entry& entry : expected) first.emplace(entry.key, entry.fileName);
  for (const Entry& entry : expected) {
    for (const std::string& key : {entry.key, entry.key + "0", entry.key.substr(1)}) {
      const auto found = first.find(key);
      const char* answer = catalogue.fileFor(key.c_str());
      const bool agrees = found == first.end() ? answer == nullptr
                                               : answer != nullptr && found->second == answer;
      if (!agrees || catalogue.contains(key.c_str()) != (found != first.end())) {
        std::fprintf(stderr, "lookup of '%s' gives %s\n", key.c_str(), answer ? answer : "none");
        std::abort();
      }
    }
  }
  return 0;
}
