// texlift check: reads a pack's catalogue the way the module does and tells, line by line,
// what will silently not work and what will end the game.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/catalogue_reader.h"
#include "command.h"
#include "platform/files.h"
#include "replace/texture_file.h"

namespace tool {
namespace {

constexpr const char* kCheckHelp =
    "Reads DIR/config.cfg (DIR defaults to textures) exactly as the module reads it and\n"
    "reports, by line number, everything that will not work the way it looks:\n"
    "  lines the module skips (beginning with a space), data lines without an equals\n"
    "  sign, lines longer than 259 characters (the rest is read as a line of its own);\n"
    "  keys that can never match (the module's keys are lower-case hexadecimal, 1 to 8\n"
    "  digits, no leading zeros, no 0x), and duplicates that are never reached;\n"
    "  file names with leading tabs, trailing blanks, tabs or CR, names too long for the\n"
    "  module's path buffer, and files that do not exist;\n"
    "  files that would end the game with \"Wrong bitmap format\", and short files.\n"
    "\n"
    "Exit status: 0 the pack is sound, 1 a file would end the game or is missing, 2 bad\n"
    "usage or no catalogue.\n";

constexpr std::size_t kPathBuffer = 260;
constexpr std::size_t kTextureFolderChars = 9;  // "textures\"

struct Report {
  std::string catalogue;
  int warnings = 0;
  int fatal = 0;
  int missing = 0;
  void note(unsigned line, const std::string& message) {
    std::printf("%s:%u: %s\n", catalogue.c_str(), line, message.c_str());
    ++warnings;
  }
};

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Why a key can never equal a key text, or empty when it can.
std::string keyFaults(const char* key) {
  std::vector<std::string> faults;
  const std::size_t length = std::strlen(key);
  const bool prefixed = length >= 2 && key[0] == '0' && (key[1] == 'x' || key[1] == 'X');
  if (std::strchr(key, '=') != nullptr) faults.push_back("holds the equals sign");
  if (prefixed) faults.push_back("has a 0x prefix");
  bool hex = true, upper = false;
  for (std::size_t i = prefixed ? 2 : 0; i < length; ++i) {
    if (!isHex(key[i])) hex = false;
    if (key[i] >= 'A' && key[i] <= 'F') upper = true;
  }
  if (!hex && std::strchr(key, '=') == nullptr) faults.push_back("is not hexadecimal");
  if (upper) faults.push_back("is upper case");
  if (!prefixed && length > 1 && key[0] == '0') faults.push_back("has leading zeros");
  if (length > 8) faults.push_back("is longer than 8 characters");
  std::string text;
  for (const std::string& fault : faults) text += (text.empty() ? "" : ", ") + fault;
  return text;
}

std::string nameFaults(const char* name) {
  std::vector<std::string> faults;
  const std::size_t length = std::strlen(name);
  if (length > 0 && name[0] == '\t') faults.push_back("begins with a tab");
  if (length > 0) {
    const char last = name[length - 1];
    if (last == ' ') faults.push_back("ends with a blank, which Windows drops when it opens the file");
    if (last == '\t') faults.push_back("ends with a tab");
    if (last == '\r') faults.push_back("ends with CR (a lone CR line end)");
  }
  std::string text;
  for (const std::string& fault : faults) text += (text.empty() ? "" : ", ") + fault;
  return text;
}

// The file the module would load, as the module's own reader would meet it.
void checkFile(Report& report, unsigned line, const std::string& folder, const char* name,
               bool reachable) {
  if (name[0] == '\0') {
    report.note(line, "no file name after the equals sign");
    if (reachable) ++report.missing;
    return;
  }
  if (kTextureFolderChars + std::strlen(name) >= kPathBuffer) {
    report.note(line, "file name of " + std::to_string(std::strlen(name)) +
                          " characters is too long for the module's path buffer (at most " +
                          std::to_string(kPathBuffer - kTextureFolderChars - 1) +
                          "); the module treats it as missing");
    if (reachable) ++report.missing;
    return;
  }
  // Windows drops trailing blanks and dots from a file name; the game runs there.
  std::string opened = name;
  while (!opened.empty() && (opened.back() == ' ' || opened.back() == '.')) opened.pop_back();
  const std::string path = folder + "\\" + opened;
  std::FILE* file = platform::openFile(path.c_str(), "rb");
  if (file == nullptr) {
    report.note(line, "file '" + escaped(name) + "' does not exist; the texture is kept");
    if (reachable) ++report.missing;
    return;
  }
  unsigned char header[kTextureHeaderBytes];
  const std::size_t headerBytes = std::fread(header, 1, sizeof header, file);
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::fclose(file);
  const TextureHeaderCheck check = checkTextureHeader(header, headerBytes);
  if (check.fault != TextureHeaderFault::none) {
    report.note(line, "file '" + escaped(name) + "' would end the game with \"" +
                          kWrongFormatMessage + "\": " + describeHeaderFault(check));
    if (reachable) ++report.fatal;
    return;
  }
  if (size >= 0 && static_cast<std::size_t>(size) < kTextureFileBytes) {
    report.note(line, "file '" + escaped(name) + "' is short: " + std::to_string(size) +
                          " of " + std::to_string(kTextureFileBytes) +
                          " bytes; the rest of the surface keeps the game's pixels");
  }
}

int checkPack(const std::string& folder) {
  Report report;
  report.catalogue = folder + "/config.cfg";
  std::FILE* file = platform::openFile((folder + "\\config.cfg").c_str(), "rb");
  if (file == nullptr) return usageError("cannot open '" + report.catalogue + "'");

  CatalogueLineReader reader(file);
  CatalogueLine line;
  std::map<std::string, unsigned> firstLineOfKey;
  unsigned entries = 0;
  // One line read ahead: only the next read tells whether a full line went on.
  CatalogueLine next;
  bool more = reader.next(next);
  while (more) {
    line = next;
    more = reader.next(next);
    if (more && next.continued && !line.continued) {
      report.note(line.lineNumber, "longer than 259 characters: the module reads the rest as "
                                   "a line of its own");
    }
    CatalogueEntry entry;
    const CatalogueLineKind kind = parseCatalogueLine(line, entry);
    if (kind == CatalogueLineKind::skipped) {
      if (line.text[0] == ' ' && std::strspn(line.text, " \n") < std::strlen(line.text)) {
        report.note(line.lineNumber, "begins with a space: the module skips this line");
      }
      continue;
    }
    if (kind == CatalogueLineKind::noEqualsSign) {
      report.note(line.lineNumber, "no equals sign: the module makes no entry of this line");
      continue;
    }
    ++entries;
    const std::string key = entry.key;
    const std::string keyFault = keyFaults(entry.key);
    if (!keyFault.empty()) {
      report.note(line.lineNumber, "key '" + escaped(entry.key) + "' can never match: " + keyFault);
    }
    const auto [first, isNew] = firstLineOfKey.emplace(key, line.lineNumber);
    if (!isNew) {
      report.note(line.lineNumber, "key '" + escaped(entry.key) + "' is already on line " +
                                       std::to_string(first->second) +
                                       ": this entry is never used");
    }
    const std::string nameFault = nameFaults(entry.fileName);
    if (!nameFault.empty()) {
      report.note(line.lineNumber, "file name '" + escaped(entry.fileName) +
                                       "' " + nameFault + "; the module keeps it as it stands");
    }
    checkFile(report, line.lineNumber, folder, entry.fileName, isNew && keyFault.empty());
  }
  std::fclose(file);
  std::printf("%s: %u entries, %d notes, %d files would end the game, %d files missing\n",
              report.catalogue.c_str(), entries, report.warnings, report.fatal, report.missing);
  return report.fatal == 0 && report.missing == 0 ? kDone : kNotFound;
}

}  // namespace

Command addCheckCommand(CLI::App& tool) {
  CLI::App& line = addCommand(
      tool, "check", "what in a pack will not work, before the game finds out", kCheckHelp);
  auto folder = std::make_shared<std::string>("textures");
  addArgument(line, "DIR", *folder, "the pack's folder, holding config.cfg (default: textures)")
      ->required(false);
  return {&line, [folder] { return checkPack(*folder); }};
}

}  // namespace tool
