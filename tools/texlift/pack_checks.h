#pragma once
// The single checks behind the pack analysis: keys, file names, files on disk, the
// catalogue's bytes. Each gives findings in words; the analysis places them on their lines.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "catalogue/catalogue_findings.h"
#include "pack_analysis.h"
#include "picture.h"
#include "platform/threads.h"

namespace tool {

struct Finding {
  Severity severity;
  std::string text;
};

// Notes on a file name that hold wherever the pack is: blanks, tabs and CRs the module
// keeps, a name leading outside textures\, bytes that depend on the code page.
std::vector<Finding> nameFindings(const std::string& name);

// A file name as a person reads it: as UTF-8 when it is UTF-8, else in Windows-1252; bytes
// that spell nothing there escaped as texlift check escapes them.
std::string readableName(const std::string& name);

// What the module does with a file name when its entry's key comes.
// loadsWrong: the module copies the file in, but the surface does not get its picture.
enum class FileOutcome { loads, loadsWrong, kept, stopsGame };
struct FileVerdict {
  FileOutcome outcome;
  std::string file;  // the path that opens, for outcome loads
  std::vector<Finding> findings;
  std::optional<PixelFormat> format;  // what the masks of the file that opens declare
};

// A bitmap entry's file as the module reads it, from its first 70 bytes (headerBytes held),
// its size and its name; shown names it in the findings. The outcome is never kept for a file
// that holds pixels.
FileVerdict judgeTexture(const unsigned char* header, std::size_t headerBytes,
                         std::uintmax_t size, const std::string& name, const std::string& shown);

// The files of one pack folder, found as Windows finds them: whatever their case.
class PackFiles {
 public:
  explicit PackFiles(std::string folder) : folder_(std::move(folder)) {}
  // Any number of threads at once: a folder's listing is read once, by the first that needs it.
  FileVerdict judge(const std::string& fileName);

 private:
  // The path of a name inside the folder, as the disk spells it when listed (caseDiffers
  // tells when that is not the name's spelling), else as written.
  std::string onDisk(const std::string& name, bool listed, std::string& diskName,
                     bool& caseDiffers);
  // A directory's names as the disk spells them, and the first spelling of each lower case.
  struct Listing {
    std::unordered_set<std::string> names;
    std::unordered_map<std::string, std::string> byLowerCase;
  };
  const Listing& listing(const std::string& directory);

  std::string folder_;
  platform::SpinLock listingsLock_;
  std::unordered_map<std::string, Listing> listings_;  // a listing never moves once made
};

// What the catalogue's bytes are, before any line is read.
struct EncodingVerdict {
  bool utf16 = false;
  std::vector<Note> notes;
};
// bytes is the whole file.
EncodingVerdict judgeEncoding(const std::string& bytes);

// The dumps in folder/dump, by key.
std::vector<Dump> findDumps(const std::string& folder);

// How a path reads where it does not open: "does not exist", "is a directory", ...
std::string whyNotOpen(const std::string& path);

}  // namespace tool
