// Each shipped binary's import table against the allowlist in packaging/imports.txt: the
// binaries must load on Windows XP SP3, so every import is a deliberate decision.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "scratch.h"

namespace {

using namespace testing_support;
using Imports = std::set<std::string>;  // "DLL function", or "DLL #ordinal"

std::uint32_t read32(const std::string& file, std::size_t at) {
  std::uint32_t value = 0;
  if (at + 4 <= file.size()) std::memcpy(&value, file.data() + at, 4);
  return value;
}
std::uint16_t read16(const std::string& file, std::size_t at) {
  std::uint16_t value = 0;
  if (at + 2 <= file.size()) std::memcpy(&value, file.data() + at, 2);
  return value;
}

// Where the byte of a relative virtual address lies in the image's file.
std::size_t fileOffsetOf(const std::string& file, std::uint32_t rva) {
  const std::uint32_t pe = read32(file, 0x3C);
  const std::uint16_t sections = read16(file, pe + 6);
  const std::size_t sectionTable = pe + 24 + read16(file, pe + 20);
  for (std::uint16_t i = 0; i < sections; ++i) {
    const std::size_t s = sectionTable + i * 40u;
    const std::uint32_t address = read32(file, s + 12), size = read32(file, s + 8);
    if (rva >= address && rva < address + size) return rva - address + read32(file, s + 20);
  }
  return file.size();
}

// The imports of a 32-bit PE image, by reading its headers and import directory.
Imports importsOf(const std::string& file, std::string& problem) {
  Imports imports;
  const std::uint32_t pe = read32(file, 0x3C);
  if (file.compare(0, 2, "MZ") != 0 || read32(file, pe) != 0x00004550) {
    problem = "not a PE image";
    return imports;
  }
  const std::size_t optional = pe + 24;
  if (read16(file, optional) != 0x10B) {
    problem = "not a 32-bit image";
    return imports;
  }
  const auto offsetOf = [&](std::uint32_t rva) { return fileOffsetOf(file, rva); };
  const auto text = [&](std::size_t at) {
    std::string value;
    while (at < file.size() && file[at] != '\0') value += file[at++];
    return value;
  };
  const std::uint32_t directory = read32(file, optional + 96 + 8);  // data directory 1
  if (directory == 0) return imports;
  for (std::size_t d = offsetOf(directory); d + 20 <= file.size(); d += 20) {
    const std::uint32_t lookup = read32(file, d), name = read32(file, d + 12);
    const std::uint32_t thunks = lookup != 0 ? lookup : read32(file, d + 16);
    if (name == 0) break;
    const std::string dll = text(offsetOf(name));
    for (std::size_t t = offsetOf(thunks); t + 4 <= file.size(); t += 4) {
      const std::uint32_t entry = read32(file, t);
      if (entry == 0) break;
      if ((entry & 0x80000000u) != 0) imports.insert(dll + " #" + std::to_string(entry & 0xFFFF));
      else imports.insert(dll + " " + text(offsetOf(entry) + 2));
    }
  }
  return imports;
}

Imports allowed(const std::string& binary) {
  std::ifstream list(siblingProgram("imports").replace_extension(".txt"));
  Imports imports;
  std::string line;
  while (std::getline(list, line)) {
    std::istringstream words(line);
    std::string name, dll, function;
    if (words >> name >> dll >> function && name == binary && name[0] != '#') {
      imports.insert(dll + " " + function);
    }
  }
  return imports;
}

std::string listed(const Imports& imports) {
  std::string text;
  for (const std::string& import : imports) text += "  " + import + "\n";
  return text;
}

class ShippedBinary : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedBinary, ImportsOnlyWhatTheAllowlistHolds) {
  const std::string binary = GetParam();
  const std::string file = readBytes(siblingProgram("imports").parent_path() / binary);
  ASSERT_FALSE(file.empty()) << binary << " was not built";
  std::string problem;
  const Imports imports = importsOf(file, problem);
  ASSERT_TRUE(problem.empty()) << binary << ": " << problem;
  const Imports allowlist = allowed(binary);
  ASSERT_FALSE(allowlist.empty()) << "packaging/imports.txt lists nothing for " << binary;
  Imports added, gone;
  for (const std::string& import : imports) if (!allowlist.count(import)) added.insert(import);
  for (const std::string& import : allowlist) if (!imports.count(import)) gone.insert(import);
  EXPECT_TRUE(added.empty()) << binary << " imports what packaging/imports.txt does not allow "
                             << "(check it exists on Windows XP SP3, then list it):\n" << listed(added);
  EXPECT_TRUE(gone.empty()) << "packaging/imports.txt lists imports " << binary
                            << " no longer has:\n" << listed(gone);
  for (const std::string& import : imports) {
    const std::string dll = import.substr(0, import.find(' '));
    EXPECT_TRUE(dll.rfind("lib", 0) != 0) << binary << " needs a MinGW runtime DLL: " << dll;
  }
}

INSTANTIATE_TEST_SUITE_P(Package, ShippedBinary,
                         ::testing::Values("texlift.dll", "texlift-dump.dll", "texlift-launch.exe",
                                           "texlift.exe", "drop-in/ddraw.dll"),
                         [](const auto& parameter) {
                           std::string name = parameter.param;
                           for (char& c : name) if (c == '.' || c == '-' || c == '/') c = '_';
                           return name;
                         });

}  // namespace
