// The files an entry names, opened as the module opens them on Windows.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "command.h"
#include "pack_checks.h"
#include "platform/files.h"
#include "replace/texture_file.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPathBuffer = 260;
constexpr std::size_t kTextureFolderChars = 9;  // "textures\"

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

fs::path listablePath(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return fs::path(path);
}

}  // namespace

std::string whyNotOpen(const std::string& path) {
  switch (platform::fileKind(path.c_str())) {
    case platform::FileKind::missing: return "does not exist";
    case platform::FileKind::directory: return "is a directory";
    case platform::FileKind::device: return "is a device, not a file";
    case platform::FileKind::unreadable: return "cannot be read";
    case platform::FileKind::regular: break;
  }
  std::FILE* file = platform::openFile(path.c_str(), "rb");
  if (file == nullptr) return std::string("cannot be read: ") + std::strerror(errno);
  std::fclose(file);
  return "";
}

const PackFiles::Listing& PackFiles::listing(const std::string& directory) {
  const auto known = listings_.find(directory);
  if (known != listings_.end()) return known->second;
  Listing& names = listings_[directory];
  std::error_code failure;
  for (const fs::directory_entry& entry : fs::directory_iterator(listablePath(directory), failure)) {
    try {
      const std::string name = entry.path().filename().string();
      names[lowerCase(name)].push_back(name);
    } catch (const std::exception&) {
      // A name the narrow code page cannot spell is no name the catalogue can write.
    }
  }
  return names;
}

std::string PackFiles::onDisk(const std::string& name, std::string& diskName, bool& caseDiffers) {
  std::string directory = folder_;
  caseDiffers = false;
  diskName.clear();
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find_first_of("\\/", start), name.size());
    std::string part = name.substr(start, end - start);
    start = end + 1;
    if (part.empty()) continue;
    if (part != "." && part != "..") {
      const Listing& names = listing(directory);
      const auto found = names.find(lowerCase(part));
      if (found != names.end() &&
          std::find(found->second.begin(), found->second.end(), part) == found->second.end()) {
        part = found->second.front();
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
            {{Severity::fault, "no file name after the equals sign; the texture is kept"}}};
  }
  if (kTextureFolderChars + fileName.size() >= kPathBuffer) {
    return {FileOutcome::kept, "",
            {{Severity::fault,
              "file name of " + std::to_string(fileName.size()) +
                  " characters is too long for the module's path buffer (at most " +
                  std::to_string(kPathBuffer - kTextureFolderChars - 1) +
                  "); the module treats it as missing"}}};
  }
  // Windows drops trailing blanks and dots from a file name; the game runs there.
  std::string opened = fileName;
  while (!opened.empty() && (opened.back() == ' ' || opened.back() == '.')) opened.pop_back();
  FileVerdict verdict{FileOutcome::kept, "", {}};
  std::string diskName;
  bool caseDiffers = false;
  const std::string path = onDisk(opened, diskName, caseDiffers);
  if (caseDiffers) {
    verdict.findings.push_back({Severity::warning,
                                shown + " is '" + escaped(diskName.c_str()) +
                                    "' on disk: Windows finds it whatever the case, other "
                                    "systems do not"});
  }
  const std::string why = whyNotOpen(path);
  if (!why.empty()) {
    verdict.findings.push_back({Severity::fault, shown + " " + why + "; the texture is kept"});
    return verdict;
  }
  const std::unique_ptr<std::FILE, FileCloser> file(platform::openFile(path.c_str(), "rb"));
  if (!file) {
    verdict.findings.push_back({Severity::fault, shown + " cannot be read: " +
                                                     std::strerror(errno) + "; the texture is kept"});
    return verdict;
  }
  unsigned char header[kTextureHeaderBytes];
  const std::size_t headerBytes = std::fread(header, 1, sizeof header, file.get());
  std::fseek(file.get(), 0, SEEK_END);
  const long size = std::ftell(file.get());
  const TextureHeaderCheck check = checkTextureHeader(header, headerBytes);
  if (check.fault != TextureHeaderFault::none) {
    verdict.outcome = FileOutcome::stopsGame;
    verdict.findings.push_back({Severity::fault, shown + " would end the game with \"" +
                                                     kWrongFormatMessage + "\": " +
                                                     describeHeaderFault(check)});
    return verdict;
  }
  const std::string bytes = std::to_string(size) + " of " + std::to_string(kTextureFileBytes) +
                            " bytes";
  if (size >= 0 && static_cast<std::size_t>(size) < kTexturePixelOffset) {
    verdict.findings.push_back({Severity::fault, shown + " holds no pixels (" + bytes +
                                                     "); the texture is kept"});
    return verdict;
  }
  verdict.outcome = FileOutcome::loads;
  verdict.file = path;
  if (size >= 0 && static_cast<std::size_t>(size) < kTextureFileBytes) {
    verdict.findings.push_back({Severity::fault,
                                shown + " is short: " + bytes +
                                    "; the rest of the surface keeps the game's pixels"});
  }
  return verdict;
}

std::vector<Dump> findDumps(const std::string& folder) {
  std::vector<Dump> dumps;
  std::error_code failure;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(listablePath(folder + "\\dump"), failure)) {
    std::string name;
    try {
      name = entry.path().filename().string();
    } catch (const std::exception&) {
      continue;
    }
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".bmp") != 0) continue;
    const std::string key = name.substr(0, name.size() - 4);
    const KeyVerdict verdict = judgeKey(key);
    if (!verdict.faults.empty() || key.find_first_of("\\/ \t") != std::string::npos) continue;
    dumps.push_back({key, folder + "\\dump\\" + name, false});
  }
  std::sort(dumps.begin(), dumps.end(), [](const Dump& a, const Dump& b) { return a.key < b.key; });
  return dumps;
}

}  // namespace tool
