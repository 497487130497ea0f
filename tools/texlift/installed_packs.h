#pragma once
// What texlift install keeps of the packs it put into a textures folder, in a file of its own
// there, texlift-packs.txt, so that texlift uninstall takes out exactly what it put in. The
// file is text, one record a line, its fields split by tabs, every name written as check
// writes catalogue texts (\\ \t \r \n, \xNN for other control bytes), paths inside the
// textures folder with backslashes; lines that begin with a semicolon are comments:
//   texlift-packs 1              the form and its version, the first line
//   made NAME                    what install made where nothing was: "." the textures
//                                folder itself, "config.cfg"; taken away with the last pack
//   pack NAME SOURCE             a pack, in the order they were installed; the lines up to
//                                the next pack are its own
//   file PATH SIZE CRC32         a file it put in, its size and CRC-32 (hexadecimal) then
//   folder PATH                  a folder it made, each before the folders inside it
#include <cstdint>
#include <string>
#include <vector>

namespace tool {

constexpr const char* kRecordName = "texlift-packs.txt";

struct InstalledFile {
  std::string path;
  std::uint64_t size;
  std::uint32_t crc;
};

struct InstalledPack {
  std::string name;
  std::string source;
  std::vector<InstalledFile> files;
  std::vector<std::string> folders;
};

struct InstalledPacks {
  std::vector<std::string> made;
  std::vector<InstalledPack> packs;  // oldest first

  // The pack of that name, whatever its case, as Windows names its folder; null if none.
  const InstalledPack* find(const std::string& name) const;
  bool madeHere(const std::string& name) const;
};

// The record in the textures folder; an absent record holds no pack. False with the reason
// when it is there but cannot be read or is not of this form.
bool readInstalledPacks(const std::string& textures, InstalledPacks& packs, std::string& reason);

// The record's whole text.
std::string recordText(const InstalledPacks& packs);

// What escaped() wrote, back as it was.
std::string unescaped(const std::string& text);

}  // namespace tool
