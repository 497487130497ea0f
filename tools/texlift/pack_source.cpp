#include "pack_source.h"

#include <algorithm>
#include <filesystem>

#include "command.h"
#include "paths.h"
#include "picture.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::size_t depthOf(const std::string& name) {
  return static_cast<std::size_t>(std::count(name.begin(), name.end(), '/'));
}

// Some zip programs of Windows separate folders with backslashes.
std::string slashed(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  return name;
}

bool namedZip(const std::string& path) {
  return path.size() > 4 && lowerCase(path.substr(path.size() - 4)) == ".zip";
}

// A name inside the pack as the author reads it, with the system's separator.
std::string shownInside(const std::string& path, const std::string& name) {
  std::string shown = name;
#if defined(_WIN32)
  std::replace(shown.begin(), shown.end(), '/', '\\');
#endif
  return joined(path, shown);
}

}  // namespace

std::unique_ptr<PackSource> PackSource::open(const std::string& path, std::string& reason) {
  auto source = std::unique_ptr<PackSource>(new PackSource());
  source->path_ = path;
  std::error_code failure;
  const fs::path folder = pathOf(path);
  if (fs::is_directory(folder, failure)) {
    for (fs::recursive_directory_iterator i(folder, failure), end; !failure && i != end;
         i.increment(failure)) {
      if (i->is_regular_file(failure)) {
        std::string name = textOf(i->path().lexically_relative(folder));
#if defined(_WIN32)
        std::replace(name.begin(), name.end(), '\\', '/');
#endif
        source->files_.push_back(name);
      }
    }
    if (failure) {
      reason = "cannot be read: " + failure.message();
      return nullptr;
    }
  } else if (namedZip(path) && fs::is_regular_file(folder, failure)) {
    source->zip_ = openZip(path, reason);
    if (!source->zip_) return nullptr;
    for (const ZipArchive::File& file : source->zip_->files()) {
      if (!file.folder) source->files_.push_back(slashed(file.name));
    }
  } else {
    reason =
        fs::exists(folder, failure) ? "is neither a folder nor a .zip archive" : "does not exist";
    return nullptr;
  }
  std::vector<std::string> catalogues;
  for (const std::string& file : source->files_) {
    const std::size_t slash = file.rfind('/');
    if (lowerCase(file.substr(slash == std::string::npos ? 0 : slash + 1)) == "config.cfg") {
      catalogues.push_back(file);
    }
  }
  std::sort(catalogues.begin(), catalogues.end(), [](const std::string& a, const std::string& b) {
    return depthOf(a) != depthOf(b) ? depthOf(a) < depthOf(b) : a < b;
  });
  if (catalogues.empty()) {
    reason = "holds no config.cfg: a pack is a folder of config.cfg and its bitmaps";
    return nullptr;
  }
  if (catalogues.size() > 1 && depthOf(catalogues[1]) == depthOf(catalogues[0])) {
    reason = "holds several packs, " + shownInside(path, catalogues[0]) + " and " +
             shownInside(path, catalogues[1]) + ": install each folder by itself";
    return nullptr;
  }
  source->catalogue_ = catalogues[0];
  source->root_ = catalogues[0].substr(0, catalogues[0].rfind('/') + 1);
  source->catalogueShown_ = shownInside(path, catalogues[0]);
  return source;
}

std::string PackSource::find(const std::string& name) const {
  std::string wanted = nameAsWindowsReadsIt(name);
  while (!wanted.empty() && (wanted.back() == ' ' || wanted.back() == '.')) wanted.pop_back();
  std::string relative;
  for (std::size_t start = 0; start <= wanted.size();) {
    const std::size_t end = std::min(wanted.find_first_of("\\/", start), wanted.size());
    const std::string part = wanted.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return {};  // out of the pack: the game would look elsewhere
    relative += (relative.empty() ? "" : "/") + part;
  }
  if (relative.empty()) return {};
  const std::string folded = lowerCase(root_ + relative);
  for (const std::string& file : files_) {
    if (lowerCase(file) == folded && file != catalogue_) return file.substr(root_.size());
  }
  return {};
}

bool PackSource::read(const std::string& name, std::vector<unsigned char>& bytes,
                      std::string& reason) {
  const std::string inside = name.empty() ? catalogue_ : root_ + name;
  if (zip_) {
    const std::vector<ZipArchive::File>& files = zip_->files();
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (slashed(files[i].name) == inside) {
        return zip_->read(i, kMostPictureFileBytes, bytes, reason);
      }
    }
    reason = "is not in the archive";
    return false;
  }
  return readFile(joined(path_, inside), bytes, reason, kMostPictureFileBytes);
}

}  // namespace tool
