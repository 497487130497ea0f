// The files an entry names, opened as the module opens them on Windows.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "command.h"
#include "pack_checks.h"
#include "paths.h"
#include "picture_entries.h"
#include "platform/files.h"
#include "replace/picture_file.h"
#include "replace/texture_description.h"
#include "replace/texture_file.h"
#include "texture_layout.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

// Holds the folder prefix, the name and the closing NUL, which leaves 260 - 9 - 1 = 250 characters
// for the name.
constexpr std::size_t kPathBuffer = 260;
constexpr std::size_t kTextureFolderChars = 9;  // "textures\"

// Changes ASCII letters only, so the bytes of a UTF-8 sequence stay intact. Listings are stored
// and looked up through this same function.
std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// A backslash separates directories only on Windows; as a slash it does so everywhere.
fs::path listablePath(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return pathOf(path);
}

}  // namespace

// An empty result means the path opens. The kind is asked first because on some systems fopen
// succeeds on a directory.
std::string whyNotOpen(const std::string& path) {
  switch (kindOf(path)) {
    case platform::FileKind::missing: return "does not exist";
    case platform::FileKind::directory: return "is a directory";
    case platform::FileKind::device: return "is a device, not a file";
    case platform::FileKind::unreadable: return "cannot be read";
    case platform::FileKind::regular: break;
  }
  std::FILE* file = openPath(path, "rb");
  if (file == nullptr) return std::string("cannot be read: ") + std::strerror(errno);
  std::fclose(file);
  return "";
}

const PackFiles::Listing& PackFiles::listing(const std::string& directory) {
  // Held while a folder is read: another thread that needs it has to wait for it anyway.
  const platform::SpinGuard guard(listingsLock_);
  const auto known = listings_.find(directory);
  if (known != listings_.end()) return known->second;
  Listing& listing = listings_[directory];
  std::error_code failure;
  for (const fs::directory_entry& entry : fs::directory_iterator(listablePath(directory), failure)) {
    const std::string name = textOf(entry.path().filename());
    listing.byLowerCase.emplace(lowerCase(name), name);
    listing.names.insert(name);
  }
  return listing;
}

std::string PackFiles::onDisk(const std::string& name, bool listed, std::string& diskName,
                              bool& caseDiffers) {
  std::string directory = folder_;
  caseDiffers = false;
  diskName.clear();
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find_first_of("\\/", start), name.size());
    // The catalogue's bytes, as Windows reads them when the module asks for the file.
    std::string part = nameAsWindowsReadsIt(name.substr(start, end - start));
    start = end + 1;
    if (part.empty()) continue;
    if (listed && part != "." && part != "..") {
      const Listing& names = listing(directory);
      const auto found =
          names.names.count(part) != 0 ? names.byLowerCase.end() : names.byLowerCase.find(lowerCase(part));
      if (found != names.byLowerCase.end()) {
        part = found->second;
        caseDiffers = true;
      }
    }
    directory += "\\" + part;
    diskName += (diskName.empty() ? "" : "\\") + part;
  }
  return directory;
}

FileVerdict PackFiles::judge(const std::string& fileName) {
  const std::string shown = "file '" + escaped(fileName.c_str()) + "'";
  if (fileName.empty()) {
    return {FileOutcome::kept, "",
            {{Severity::fault, "no file name after the equals sign; the texture is kept"}},
            {}};
  }
  if (kTextureFolderChars + fileName.size() >= kPathBuffer) {
    return {FileOutcome::kept, "",
            {{Severity::fault,
              "file name of " + std::to_string(fileName.size()) +
                  " characters is too long for the module's path buffer (at most " +
                  std::to_string(kPathBuffer - kTextureFolderChars - 1) +
                  "); the module treats it as missing"}},
            {}};
  }
  // Windows drops trailing blanks and dots from a file name; the game runs there.
  std::string opened = fileName;
  while (!opened.empty() && (opened.back() == ' ' || opened.back() == '.')) opened.pop_back();
  FileVerdict verdict{FileOutcome::kept, "", {}, {}};
  unsigned char header[kTexturePixelOffset] = {};
  std::size_t headerBytes = 0;
  std::uintmax_t size = 0;
  std::string diskName;
  bool caseDiffers = false;
  std::string path;
  bool opens = false;
#if !defined(_WIN32)
  // Where names differ by case, one that opens as written is the disk's own spelling, and so
  // is every folder's on its way: only a name that does not open needs the listings. Windows
  // opens a name whatever its case.
  path = onDisk(opened, false, diskName, caseDiffers);
  opens = readHead(path, header, sizeof header, headerBytes, size);
#endif
  if (!opens) {
    const std::string listed = onDisk(opened, true, diskName, caseDiffers);
    if (caseDiffers) {
      verdict.findings.push_back({Severity::warning,
                                  shown + " is '" + escaped(diskName.c_str()) +
                                      "' on disk: Windows finds it whatever the case, other "
                                      "systems do not"});
    }
    if (listed != path) {
      path = listed;
      opens = readHead(path, header, sizeof header, headerBytes, size);
    }
  }
  // One open for a file that opens; why another does not is asked only then.
  if (!opens) {
    std::string why = whyNotOpen(path);
    if (why.empty()) why = "cannot be read";
    verdict.findings.push_back({Severity::fault, shown + " " + why + "; the texture is kept"});
    return verdict;
  }
  // A PNG the module reads whole and decodes; a bitmap by its header.
  const bool picture = namesPicture(fileName.c_str());
  FileVerdict judged = picture ? judgePicture(path, shown)
                               : judgeTexture(header, headerBytes, size, fileName, shown);
  judged.findings.insert(judged.findings.begin(), verdict.findings.begin(), verdict.findings.end());
  if (judged.outcome != FileOutcome::kept && judged.outcome != FileOutcome::stopsGame) {
    judged.file = path;
    if (!picture) judged.format = declaredFormat(header);
  }
  return judged;
}

FileVerdict judgeTexture(const unsigned char* header, std::size_t headerBytes, std::uintmax_t size,
                         const std::string& name, const std::string& shown) {
  FileVerdict verdict{FileOutcome::loads, "", {}, {}};
  if (checkTextureHeader(header, headerBytes).fault != TextureHeaderFault::none) {
    verdict.outcome = FileOutcome::stopsGame;
    char words[256];
    describeWrongTexture(name.c_str(), header, headerBytes, words, sizeof words);
    verdict.findings.push_back({Severity::fault, shown + " would end the game with \"" +
                                                     kWrongFormatMessage + "\": it is " + words});
    return verdict;
  }
  const auto bytes = [size] {
    return std::to_string(size) + " of " + std::to_string(kTextureFileBytes) + " bytes";
  };
  if (size < kTexturePixelOffset) {
    verdict.outcome = FileOutcome::kept;
    verdict.findings.push_back({Severity::fault, shown + " holds no pixels (" + bytes() +
                                                     "); the texture is kept"});
    return verdict;
  }
  // The module copies from byte 70 whatever the header says; a file laid out by another
  // program (a 40-byte header and three masks puts its pixels at 66) lands shifted.
  const std::uint32_t pixelsAt = pixelOffsetOf(header);
  if (pixelsAt != kTexturePixelOffset) {
    verdict.outcome = FileOutcome::loadsWrong;
    const long long shift = static_cast<long long>(kTexturePixelOffset) - pixelsAt;
    const long long distance = shift < 0 ? -shift : shift;
    const std::string by = distance % 2 == 0 ? std::to_string(distance / 2) + " pixel" +
                                                   (distance == 2 ? "" : "s")
                                             : std::to_string(distance) + " bytes";
    verdict.findings.push_back(
        {Severity::fault, shown + " is laid out as other programs write bitmaps (pixels from byte " +
                              std::to_string(pixelsAt) +
                              ", bottom row first): the module copies from byte 70, top row "
                              "first, so in the game the picture is upside down and shifted by " +
                              by + "; texlift convert makes it right"});
  } else if (originOf(header) == TextureOrigin::other) {
    verdict.findings.push_back(
        {Severity::warning, shown + " was made by neither texlift convert nor the dump build: "
                                    "other programs store the bottom row first, which the game "
                                    "shows upside down (texlift preview shows it as the game "
                                    "will; texlift convert makes it right)"});
  }
  if (size < kTextureFileBytes) {
    verdict.outcome = FileOutcome::loadsWrong;
    verdict.findings.push_back({Severity::fault,
                                shown + " is short: " + bytes() +
                                    "; the rest of the surface keeps the game's pixels"});
  }
  return verdict;
}

std::vector<Dump> findDumps(const std::string& folder) {
  std::vector<Dump> dumps;
  std::error_code failure;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(listablePath(folder + "\\dump"), failure)) {
    const std::string name = textOf(entry.path().filename());
    // The length is tested first, as the subtraction would wrap for a shorter name. A file called
    // just ".bmp" has no key and is passed over.
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".bmp") != 0) continue;
    const std::string key = name.substr(0, name.size() - 4);
    const KeyVerdict verdict = judgeKey(key);
    // A file whose name could not stand as a key in the catalogue is not taken for a dump.
    if (!verdict.faults.empty() || key.find_first_of("\\/ \t") != std::string::npos) continue;
    // Whether the key is catalogued is not known here; analysePack fills it in.
    dumps.push_back({key, folder + "\\dump\\" + name, false});
  }
  // Directories are listed in no particular order, so sorting keeps the result the same from run
  // to run.
  std::sort(dumps.begin(), dumps.end(), [](const Dump& a, const Dump& b) { return a.key < b.key; });
  return dumps;
}

}  // namespace tool
