#include "replace/dump_log.h"
#include "replace/module_build.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <new>
#include <set>
#include <string>

#include "log/texlift_log.h"
#include "platform/files.h"
#include "platform/texlift_names.h"
#include "platform/threads.h"
#include "replace/kept_picture.h"
#include "replace/texture_file.h"

const ModuleBuild kModuleBuild{
    TEXLIFT_DUMP_MODULE_FILE,
    TEXLIFT_DUMP_MODULE_FILE ": the dump build, which writes textures\\dump and logi.log",
    true};

namespace {

constexpr char kTextureFolder[] = "textures";
constexpr char kDumpFolder[] = "textures\\dump";
// Indexed by TextureOutcome's value, so the order must match the enumerators: kept is 2 and gives
// "kept".
constexpr const char* kOutcomeWords[] = {"dumped", "stretched", "kept", "replaced"};

// Held over both the look-up and the append, so that two threads cannot both find a line new.
platform::SpinLock guard;
// The lines logi.log holds, read from it at the first note: one line a key and outcome,
// across every session of the game.
std::set<std::string>* logged = nullptr;

void readLog(std::set<std::string>& lines) {
  std::FILE* file = platform::openFile("logi.log", "rt");
  if (file == nullptr) return;
  // A line of more than 63 characters arrives in pieces, each stored as an entry of its own.
  char line[64];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Session lines land in the set as well.
    lines.insert(text);
  }
  std::fclose(file);
}

bool dumpExists(const char* path) {
  std::FILE* file = platform::openFile(path, "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

// textures\dump, and textures before it, made when missing; what stands in the way is told
// in texlift.log.
bool makeDumpFolder() {
  // The order matters: CreateDirectoryA makes only the last folder of a path, so the parent must
  // be there first.
  if (platform::makeDirectory(kTextureFolder) && platform::makeDirectory(kDumpFolder)) {
    return true;
  }
  // The first of the two that is not a folder is the one to blame.
  const char* const blocked = platform::fileKind(kTextureFolder) != platform::FileKind::directory
                                  ? kTextureFolder
                                  : kDumpFolder;
  const bool file = platform::fileKind(blocked) != platform::FileKind::missing;
  logEvent("cannot make %s for the dumps: %s", blocked,
           file ? "something that is not a folder has that name"
                : "the game's folder takes no new folder (read-only?)");
  return false;
}

}  // namespace

void startDumpSession() noexcept {
  // This text stays in the line when the local time cannot be had.
  char stamp[32] = "unknown time";
  const std::time_t now = std::time(nullptr);
  if (const std::tm* local = std::localtime(&now); local != nullptr) {
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", local);
  }
  char line[96];
  std::snprintf(line, sizeof line, "session %s, texlift-dump %s\n", stamp, TEXLIFT_VERSION);
  appendLog(line);
}

void noteOutcome(const char* key, TextureOutcome outcome) noexcept {
  try {
    const std::string line = std::string(key) + " " + kOutcomeWords[static_cast<int>(outcome)];
    const platform::SpinGuard held(guard);
    if (logged == nullptr) {
      logged = new std::set<std::string>;
      readLog(*logged);
    }
    // insert reports false for a line already known, from this session or an earlier one.
    if (!logged->insert(line).second) return;
    appendLog((line + "\n").c_str());
  } catch (const std::bad_alloc&) {
    // The note is lost; the game goes on.
  }
}

void noteUncatalogued(const char* key, const Picture& picture, PixelMasks masks) noexcept {
  char path[260];
  std::snprintf(path, sizeof path, "%s\\%s.bmp", kDumpFolder, key);
  // 16-bit textures as the module reads its files, 32-bit ones in their own format.
  const int bytes = picture.bytesPerPixel;
  bool dumped = (bytes == 2 || bytes == 4) && !dumpExists(path) && makeDumpFolder();
  masks.bits = static_cast<DWORD>(bytes * 8);
  const long texturePitch = static_cast<long>(kTextureSide) * bytes;
  const void* pixels = picture.pixels;
  std::unique_ptr<unsigned char[]> fresh;
  if (dumped && (picture.side != kTextureSide || picture.pitch != texturePitch)) {
    const auto size = static_cast<std::size_t>(texturePitch) * kTextureSide;
    fresh.reset(new (std::nothrow) unsigned char[size]);
    if (fresh != nullptr) {
      placePicture(picture.pixels, picture.pitch, picture.side, bytes, fresh.get(), texturePitch,
                   kTextureSide);
    }
    dumped = fresh != nullptr;
    pixels = fresh.get();
  }
  if (dumped && !dumpTexture(path, pixels, masks)) {
    logEvent("cannot write the dump %s", path);
    dumped = false;
  }
  noteOutcome(key, dumped ? TextureOutcome::dumped : TextureOutcome::stretched);
}
