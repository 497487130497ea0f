// texlift install, uninstall and list: a pack put into a game's textures folder in one step,
// checked first, its catalogue merged with those already there, and taken out again exactly.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include <zlib.h>

#include "catalogue/catalogue_reader.h"
#include "command.h"
#include "install_catalogue.h"
#include "installed_packs.h"
#include "pack_analysis.h"
#include "pack_checks.h"
#include "pack_source.h"
#include "paths.h"
#include "picture.h"
#include "platform/files.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kInstallHelp =
    "Puts the pack PACK, a folder or a .zip archive of one, into the game's textures folder\n"
    "(DIR, default textures), in a folder of its own, textures\\NAME. Its catalogue is the\n"
    "config.cfg nearest the archive's top; the files it names are put in, nothing else.\n"
    "\n"
    "The pack is checked first, as texlift check checks it, and its notes shown. A pack with\n"
    "a file that would stop the game, or without an entry the module can use, is refused.\n"
    "\n"
    "Its entries go to the top of textures\\config.cfg, between two comment lines that name\n"
    "the pack: the module takes a key's first entry, so the pack installed last wins on a\n"
    "key, and install says which keys it takes over and from whom. config.cfg is the only\n"
    "file install changes that it did not put there: it adds its own lines and nothing else,\n"
    "and writes the file whole, renamed into place, so that a game that reads it meanwhile\n"
    "reads the old catalogue or the new one. It never writes over another file: a pack whose\n"
    "folder is taken is refused. What it put in is kept in textures\\texlift-packs.txt.\n"
    "\n"
    "NAME is the archive's or the folder's name (a folder named textures: the one above it);\n"
    "--name gives another. It is ASCII, as the catalogue's names are read in the game's code\n"
    "page.\n"
    "\n"
    "Exit status: 0 installed, 1 refused (the notes, or the message, say why), 2 bad usage or\n"
    "a file that cannot be read or written.\n";

constexpr const char* kUninstallHelp =
    "Takes the pack NAME out of the game's textures folder (DIR, default textures) exactly as\n"
    "texlift install put it in: its lines out of config.cfg, so that every key it took over\n"
    "goes back to the pack or line that had it, and its files and folders out, but for a file\n"
    "changed since, which is left and named. The textures folder is then as it was before.\n"
    "\n"
    "Exit status: 0 taken out, 1 no such pack, 2 bad usage or a file that cannot be written.\n";

constexpr const char* kListHelp =
    "Lists the packs texlift install put into the game's textures folder (DIR, default\n"
    "textures), in the order they were installed, each with its entries, how many of them a\n"
    "later pack took over, its files and where it came from.\n";

constexpr std::size_t kMostNameChars = 64;
constexpr std::size_t kPathBuffer = 260;
constexpr std::size_t kTextureFolderChars = 9;  // "textures\"

std::string lowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string withoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

// The pack's name as it comes: the archive's or the folder's, or above a folder named textures.
std::string packNameOf(const std::string& path) {
  std::error_code failure;
  fs::path whole =
      fs::absolute(pathOf(withoutTrailingSeparators(path)), failure).lexically_normal();
  if (whole.has_filename() && lowerCase(textOf(whole.extension())) == ".zip")
    return textOf(whole.stem());
  if (!whole.has_filename()) whole = whole.parent_path();
  if (lowerCase(textOf(whole.filename())) == "textures") whole = whole.parent_path();
  return textOf(whole.filename());
}

// Why a name cannot be a pack's, or empty. Its folder is textures\NAME, and its catalogue
// lines name it in bytes the game's code page reads: ASCII, and a name Windows keeps as it is.
std::string nameProblem(const std::string& name) {
  if (name.empty()) return "is empty";
  if (name.size() > kMostNameChars) return "is longer than 64 characters";
  for (const char c : name) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') ||
                         std::string(" -_.()+").find(c) != std::string::npos;
    if (!allowed) {
      return "holds a character other than ASCII letters, digits, blanks and - _ . ( ) +";
    }
  }
  if (name.front() == ' ' || name.front() == '.' || name.back() == ' ' || name.back() == '.') {
    return "begins or ends with a blank or a dot";
  }
  if (lowerCase(name) == "dump") return "is the dump build's folder";
  if (platform::namesDosDevice(name.c_str())) return "is the name of a Windows device";
  return {};
}

std::uint32_t crcOf(const std::vector<unsigned char>& bytes) {
  return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

// A name beside path that nothing holds yet.
std::string freshName(const std::string& path, const char* suffix) {
  std::string name = path + suffix;
  for (int n = 2; kindOf(name) != platform::FileKind::missing; ++n) {
    name = path + suffix + "-" + std::to_string(n);
  }
  return name;
}

bool writeFile(const std::string& path, const std::string& bytes, std::string& reason) {
  const platform::File file(openPath(path, "wb"));
  if (!file) {
    reason = "cannot be written";
    return false;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size() ||
      std::fflush(file.get()) != 0) {
    reason = "write error";
    return false;
  }
  return true;
}

// The file written whole beside path and renamed into place: a reader meanwhile finds the
// old file or the new one, never a part.
bool writeReplacing(const std::string& path, const std::string& bytes, std::string& reason) {
  const std::string fresh = freshName(path, ".texlift-new");
  std::error_code failure;
  if (!writeFile(fresh, bytes, reason)) {
    fs::remove(pathOf(fresh), failure);
    return false;
  }
  fs::rename(pathOf(fresh), pathOf(path), failure);
  if (failure) {
    reason = failure.message();
    fs::remove(pathOf(fresh), failure);
    return false;
  }
  return true;
}

bool removeFile(const std::string& path, std::string& reason) {
  std::error_code failure;
  fs::remove(pathOf(path), failure);
  if (failure) reason = failure.message();
  return !failure;
}

// The catalogue's bytes, or none when it is not there; false when it is there but unreadable.
bool readCatalogue(const std::string& path, std::string& text, bool& there, std::string& reason) {
  there = kindOf(path) != platform::FileKind::missing;
  text.clear();
  if (!there) return true;
  std::vector<unsigned char> bytes;
  if (!readFile(path, bytes, reason, 256u << 20)) return false;
  text.assign(bytes.begin(), bytes.end());
  return true;
}

void sayNotes(const PackAnalysis& analysis) {
  for (const Note& note : analysis.notes) {
    if (note.line == 0) say(stdout, "%s: %s\n", analysis.catalogue.c_str(), note.text.c_str());
    else say(stdout, "%s:%u: %s\n", analysis.catalogue.c_str(), note.line, note.text.c_str());
  }
  say(stdout, "%s: %s\n", analysis.catalogue.c_str(), summaryWords(analysis).c_str());
}

int refused(const std::string& message) {
  say(stderr, "texlift: %s\n", message.c_str());
  return kNotFound;
}

// Who holds a key in the catalogue, in words.
std::string holderWords(const PlacedEntry& entry, const std::string& catalogue) {
  return entry.pack.empty() ? catalogue + " line " + std::to_string(entry.line)
                            : "pack " + entry.pack;
}

struct InstallOptions {
  std::string pack;
  std::string into = "textures";
  std::string name;
};

// The work of one install, undone on every way out but the last step's success.
class Installation {
 public:
  Installation(std::string textures, bool madeTextures)
      : textures_(std::move(textures)), madeTextures_(madeTextures) {}
  ~Installation() {
    if (done_) return;
    std::error_code failure;
    if (!staging_.empty()) fs::remove_all(pathOf(staging_), failure);
    if (!placed_.empty()) fs::remove_all(pathOf(placed_), failure);
    if (madeTextures_) fs::remove(pathOf(textures_), failure);  // only when empty
  }
  std::string staging_;
  std::string placed_;
  bool done_ = false;

 private:
  std::string textures_;
  bool madeTextures_;
};

int install(const InstallOptions& options) {
  const std::string textures = withoutTrailingSeparators(options.into);
  const platform::FileKind texturesKind = kindOf(textures);
  if (texturesKind != platform::FileKind::directory &&
      texturesKind != platform::FileKind::missing) {
    return usageError("'" + textures + "' is not a folder");
  }
  InstalledPacks record;
  std::string reason;
  if (!readInstalledPacks(textures, record, reason)) return usageError(reason);
  std::error_code failure;
  if (fs::exists(pathOf(textures), failure) &&
      fs::equivalent(pathOf(withoutTrailingSeparators(options.pack)), pathOf(textures), failure)) {
    return usageError("'" + options.pack + "' is the textures folder it would go into");
  }
  std::unique_ptr<PackSource> source = PackSource::open(options.pack, reason);
  if (!source) return usageError("cannot install '" + options.pack + "': it " + reason);
  const std::string name = options.name.empty() ? packNameOf(options.pack) : options.name;
  if (const std::string problem = nameProblem(name); !problem.empty()) {
    return usageError("the pack's name '" + name + "' " + problem + "; --name gives it another");
  }
  if (const InstalledPack* installed = record.find(name)) {
    return refused("a pack named " + installed->name + " is installed already: texlift uninstall " +
                   installed->name + " takes it out first, or --name gives this one another name");
  }
  const std::string folder = joined(textures, name);
  if (kindOf(folder) != platform::FileKind::missing) {
    return refused("'" + folder +
                   "' is there already, and texlift install did not put it there: "
                   "the pack's folder is taken; --name gives the pack another");
  }
  const std::string cataloguePath = joined(textures, "config.cfg");
  std::string catalogue;
  bool catalogueThere = false;
  if (!readCatalogue(cataloguePath, catalogue, catalogueThere, reason)) {
    return usageError("cannot read '" + cataloguePath + "': it " + reason);
  }
  if (judgeEncoding(catalogue).utf16) {
    return refused("'" + cataloguePath +
                   "' is UTF-16, which the module does not read: save it "
                   "as ANSI first (texlift check says more)");
  }

  // The pack staged in a folder of its own beside where it goes, and checked there.
  fs::create_directories(pathOf(textures), failure);
  if (failure) return usageError("cannot make '" + textures + "': " + failure.message());
  Installation work(textures, texturesKind == platform::FileKind::missing);
  work.staging_ = freshName(folder, ".installing");
  fs::create_directories(pathOf(work.staging_), failure);
  std::vector<unsigned char> bytes;
  if (failure || !source->read("", bytes, reason) ||
      !writeFile(joined(work.staging_, "config.cfg"), std::string(bytes.begin(), bytes.end()),
                 reason)) {
    return usageError("cannot stage '" + source->catalogueShown() + "' in '" + work.staging_ +
                      "': " + (failure ? failure.message() : reason));
  }
  const PackLocation staged{source->catalogueShown(), joined(work.staging_, "config.cfg"),
                            work.staging_};
  std::map<std::string, std::string> stagedFiles;  // folded name -> the pack's own
  {
    const platform::File file(openPath(staged.path, "rb"));
    CatalogueLineReader reader(file.get());
    CatalogueLine line;
    CatalogueEntry entry;
    while (file && reader.next(line)) {
      if (parseCatalogueLine(line, entry) != CatalogueLineKind::entry) continue;
      const std::string inside = source->find(entry.fileName);
      if (inside.empty() || !stagedFiles.emplace(lowerCase(inside), inside).second) continue;
      const std::string target = joined(work.staging_, inside);
      fs::create_directories(pathOf(target).parent_path(), failure);
      if (failure || !source->read(inside, bytes, reason) ||
          !writeFile(target, std::string(bytes.begin(), bytes.end()), reason)) {
        return usageError("cannot stage '" + inside + "' of '" + options.pack +
                          "': " + (failure ? failure.message() : reason));
      }
    }
  }
  PackAnalysis analysis;
  if (!analysePack(staged, analysis, reason)) return usageError("cannot check the pack: " + reason);
  sayNotes(analysis);
  if (const std::size_t stops = analysis.count(EntryState::stopsGame); stops > 0) {
    return refused(name + " is not installed: " + std::to_string(stops) + " of its entries would " +
                   "stop the game (above); texlift convert makes their files right");
  }

  // Its lines: every entry the module can use, its file inside the pack's folder.
  std::vector<std::string> lines;
  std::set<std::string> keys, used;
  for (const PackEntry& entry : analysis.entries) {
    if (entry.state != EntryState::replaced && entry.state != EntryState::replacedWrongly &&
        entry.state != EntryState::kept) {
      continue;
    }
    const std::string inside = source->find(entry.fileName);
    if (!inside.empty()) used.insert(lowerCase(inside));
    const std::string fileName = name + "\\" + entry.fileName;
    if (kTextureFolderChars + fileName.size() >= kPathBuffer) {
      return refused(name + " is not installed: with its folder in front, the file name of " +
                     analysis.catalogue + " line " + std::to_string(entry.line) +
                     " is too long for the module's path buffer; a shorter --name may do");
    }
    lines.push_back(entry.key + " = " + fileName);
    keys.insert(entry.key);
  }
  if (lines.empty())
    return refused(name + " is not installed: it holds no entry the module can use");
  fs::remove(pathOf(staged.path), failure);
  for (const auto& [folded, inside] : stagedFiles) {
    if (used.count(folded) == 0) fs::remove(pathOf(joined(work.staging_, inside)), failure);
  }

  // What it puts in, as the record keeps it.
  InstalledPack pack{name, options.pack, {}, {name}};
  for (fs::recursive_directory_iterator i(pathOf(work.staging_), failure), end;
       !failure && i != end; i.increment(failure)) {
    std::string relative = textOf(i->path().lexically_relative(pathOf(work.staging_)));
    std::replace(relative.begin(), relative.end(), '/', '\\');
    if (i->is_directory()) {
      pack.folders.push_back(name + "\\" + relative);
    } else if (readFile(textOf(i->path()), bytes, reason, kMostPictureFileBytes)) {
      pack.files.push_back({name + "\\" + relative, bytes.size(), crcOf(bytes)});
    }
  }
  std::sort(pack.folders.begin(), pack.folders.end());

  // Who held the keys it takes over.
  const std::vector<PlacedEntry> before =
      catalogueThere ? placedEntries(cataloguePath, catalogue) : std::vector<PlacedEntry>{};
  std::vector<std::string> takenOver;
  std::set<std::string> seen;
  for (const PlacedEntry& entry : before) {
    if (!seen.insert(entry.key).second || keys.count(entry.key) == 0) continue;
    takenOver.push_back(entry.key + " from " + holderWords(entry, cataloguePath));
  }

  // In place: the folder, then the record, then the catalogue the game reads.
  InstalledPacks after = record;
  fs::rename(pathOf(work.staging_), pathOf(folder), failure);
  if (failure) return usageError("cannot move the pack to '" + folder + "': " + failure.message());
  work.placed_ = folder;
  work.staging_.clear();
  if (texturesKind == platform::FileKind::missing) after.made.push_back(".");
  if (!catalogueThere) after.made.push_back("config.cfg");
  after.packs.push_back(pack);
  const std::string recordPath = joined(textures, kRecordName);
  const bool recordThere = kindOf(recordPath) == platform::FileKind::regular;
  if (!writeReplacing(recordPath, recordText(after), reason)) {
    return usageError("cannot write '" + recordPath + "': " + reason);
  }
  if (!writeReplacing(cataloguePath, withBlock(catalogue, name, lines), reason)) {
    if (recordThere) writeReplacing(recordPath, recordText(record), reason);
    else removeFile(recordPath, reason);
    return usageError("cannot write '" + cataloguePath + "': " + reason);
  }
  work.done_ = true;
  say(stdout, "installed %s into %s: %zu %s, %zu %s\n", name.c_str(), folder.c_str(), lines.size(),
      lines.size() == 1 ? "entry" : "entries", pack.files.size(),
      pack.files.size() == 1 ? "file" : "files");
  for (const std::string& taken : takenOver)
    say(stdout, "%s takes over %s\n", name.c_str(), taken.c_str());
  return kDone;
}

int uninstall(const std::string& into, const std::string& named) {
  const std::string textures = withoutTrailingSeparators(into);
  InstalledPacks record;
  std::string reason;
  if (!readInstalledPacks(textures, record, reason)) return usageError(reason);
  const InstalledPack* found = record.find(named);
  if (found == nullptr) {
    return refused("no pack named " + named + " is installed in '" + textures +
                   "' (texlift list shows those that are)");
  }
  const InstalledPack pack = *found;
  const std::string cataloguePath = joined(textures, "config.cfg");
  std::string catalogue;
  bool catalogueThere = false;
  if (!readCatalogue(cataloguePath, catalogue, catalogueThere, reason)) {
    return usageError("cannot read '" + cataloguePath + "': it " + reason);
  }

  // Its lines out; each key it held goes back to the next entry of that key.
  std::string without = catalogue;
  std::vector<std::string> givenBack;
  if (withoutBlock(catalogue, pack.name, without)) {
    std::vector<PlacedEntry> entries = placedEntries(cataloguePath, catalogue);
    // Lines below its block move up by the block's length.
    for (const Block& block : blocksOf(catalogue)) {
      if (block.pack != pack.name) continue;
      for (PlacedEntry& entry : entries) {
        if (entry.line > block.last) entry.line -= block.last - block.first + 1;
      }
    }
    std::set<std::string> seen;
    for (const PlacedEntry& entry : entries) {
      if (!seen.insert(entry.key).second || entry.pack != pack.name) continue;
      const auto next = std::find_if(entries.begin(), entries.end(), [&](const PlacedEntry& other) {
        return other.key == entry.key && other.pack != pack.name;
      });
      givenBack.push_back(entry.key + (next == entries.end()
                                           ? " is no longer catalogued"
                                           : " goes back to " + holderWords(*next, cataloguePath)));
    }
  } else if (catalogueThere) {
    say(stderr,
        "texlift: warning: %s holds no lines of %s any more; its files are taken out all the "
        "same\n",
        cataloguePath.c_str(), pack.name.c_str());
  }
  const bool last = record.packs.size() == 1;
  const bool catalogueGoes = last && without.empty() && record.madeHere("config.cfg");
  if (catalogueThere && without != catalogue) {
    const bool written = catalogueGoes ? removeFile(cataloguePath, reason)
                                       : writeReplacing(cataloguePath, without, reason);
    if (!written) return usageError("cannot write '" + cataloguePath + "': " + reason);
  }

  // Its files, but for one changed since, and its folders once empty.
  std::size_t removed = 0;
  for (const InstalledFile& file : pack.files) {
    const std::string path = joined(textures, file.path);
    std::vector<unsigned char> bytes;
    if (kindOf(path) == platform::FileKind::missing) continue;
    if (!readFile(path, bytes, reason, kMostPictureFileBytes) || bytes.size() != file.size ||
        crcOf(bytes) != file.crc) {
      say(stderr, "texlift: warning: %s is left in place: it changed since it was installed\n",
          path.c_str());
      continue;
    }
    if (removeFile(path, reason)) ++removed;
    else
      say(stderr, "texlift: warning: %s cannot be taken out: %s\n", path.c_str(), reason.c_str());
  }
  for (auto folder = pack.folders.rbegin(); folder != pack.folders.rend(); ++folder) {
    const std::string path = joined(textures, *folder);
    std::error_code failure;
    if (kindOf(path) == platform::FileKind::directory && !fs::remove(pathOf(path), failure)) {
      say(stderr,
          "texlift: warning: %s is left in place: it holds files texlift install did not put "
          "there\n",
          path.c_str());
    }
  }

  // The record without it; with the last pack it goes, and whatever install made for the first.
  InstalledPacks after = record;
  after.packs.erase(
      std::find_if(after.packs.begin(), after.packs.end(),
                   [&](const InstalledPack& other) { return other.name == pack.name; }));
  const std::string recordPath = joined(textures, kRecordName);
  if (after.packs.empty()) {
    removeFile(recordPath, reason);
    std::error_code failure;
    if (record.madeHere(".")) fs::remove(pathOf(textures), failure);  // only when empty
  } else if (!writeReplacing(recordPath, recordText(after), reason)) {
    return usageError("cannot write '" + recordPath + "': " + reason);
  }
  const std::string files =
      std::to_string(pack.files.size()) + (pack.files.size() == 1 ? " file" : " files");
  say(stdout, "uninstalled %s: %s taken out\n", pack.name.c_str(),
      removed == pack.files.size() ? ("its " + files).c_str()
                                   : (std::to_string(removed) + " of its " + files).c_str());
  for (const std::string& back : givenBack) say(stdout, "%s\n", back.c_str());
  return kDone;
}

int list(const std::string& into) {
  const std::string textures = withoutTrailingSeparators(into);
  InstalledPacks record;
  std::string reason;
  if (!readInstalledPacks(textures, record, reason)) return usageError(reason);
  if (record.packs.empty()) {
    say(stdout, "no pack is installed in %s\n", textures.c_str());
    return kDone;
  }
  const std::string cataloguePath = joined(textures, "config.cfg");
  std::string catalogue;
  bool catalogueThere = false;
  readCatalogue(cataloguePath, catalogue, catalogueThere, reason);
  const std::vector<PlacedEntry> entries =
      catalogueThere ? placedEntries(cataloguePath, catalogue) : std::vector<PlacedEntry>{};
  std::map<std::string, std::string> holder;  // key -> whose its first entry is
  for (const PlacedEntry& entry : entries) holder.emplace(entry.key, entry.pack);
  for (const InstalledPack& pack : record.packs) {
    std::size_t count = 0;
    std::map<std::string, std::set<std::string>> takenBy;
    std::set<std::string> keys;
    for (const PlacedEntry& entry : entries) {
      if (entry.pack != pack.name || !keys.insert(entry.key).second) continue;
      ++count;
      if (holder[entry.key] != pack.name) {
        takenBy[holder[entry.key].empty() ? cataloguePath + "'s own lines" : holder[entry.key]]
            .insert(entry.key);
      }
    }
    std::string taken;
    for (const auto& [by, takenKeys] : takenBy) {
      taken += ", " + std::to_string(takenKeys.size()) + " of them taken over by " + by;
    }
    say(stdout, "%s: %zu %s%s, %zu %s, from %s\n", pack.name.c_str(), count,
        count == 1 ? "entry" : "entries", taken.c_str(), pack.files.size(),
        pack.files.size() == 1 ? "file" : "files", pack.source.c_str());
  }
  return kDone;
}

}  // namespace

Command addUninstallCommand(CLI::App& tool) {
  CLI::App& line = addCommand(tool, "uninstall", "a pack texlift install put in, taken out again",
                              kUninstallHelp);
  auto into = std::make_shared<std::string>("textures");
  auto name = std::make_shared<std::string>();
  addArgument(line, "NAME", *name, "the pack's name, as texlift list shows it");
  line.add_option("--into", *into, "the game's textures folder (default: textures)")
      ->type_name("DIR");
  return {&line, [into, name] { return uninstall(*into, *name); }};
}

Command addListCommand(CLI::App& tool) {
  CLI::App& line = addCommand(tool, "list", "the packs texlift install put in", kListHelp);
  auto into = std::make_shared<std::string>("textures");
  line.add_option("--into", *into, "the game's textures folder (default: textures)")
      ->type_name("DIR");
  return {&line, [into] { return list(*into); }};
}

Command addInstallCommand(CLI::App& tool) {
  CLI::App& line = addCommand(tool, "install",
                              "a pack (a folder or a .zip) into the game's textures", kInstallHelp);
  auto options = std::make_shared<InstallOptions>();
  addArgument(line, "PACK", options->pack, "the pack: a folder, or a .zip archive of one");
  line.add_option("--into", options->into, "the game's textures folder (default: textures)")
      ->type_name("DIR");
  line.add_option("--name", options->name, "the pack's name and folder (default: PACK's name)")
      ->type_name("NAME");
  return {&line, [options] { return install(*options); }};
}

}  // namespace tool
