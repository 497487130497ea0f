#include "replace/dump_log.h"

#include <cstdio>
#include <new>
#include <set>
#include <string>

#include "platform/files.h"
#include "platform/threads.h"
#include "replace/texture_file.h"

namespace {

constexpr char kDumpFolder[] = "textures\\dump";
constexpr const char* kOutcomeWords[] = {"dumped", "stretched", "kept", "replaced"};

platform::SpinLock guard;
// The lines logi.log holds, read from it at the first note: one line a key and outcome,
// across every session of the game.
std::set<std::string>* logged = nullptr;

void readLog(std::set<std::string>& lines) {
  std::FILE* file = platform::openFile("logi.log", "rt");
  if (file == nullptr) return;
  char line[64];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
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

}  // namespace

void noteOutcome(const char* key, TextureOutcome outcome) noexcept {
  try {
    const std::string line = std::string(key) + " " + kOutcomeWords[static_cast<int>(outcome)];
    const platform::SpinGuard held(guard);
    if (logged == nullptr) {
      logged = new std::set<std::string>;
      readLog(*logged);
    }
    if (!logged->insert(line).second) return;
    appendLog((line + "\n").c_str());
  } catch (const std::bad_alloc&) {
    // The note is lost; the game goes on.
  }
}

void noteUncatalogued(const char* key, const void* pixels) noexcept {
  char path[260];
  std::snprintf(path, sizeof path, "%s\\%s.bmp", kDumpFolder, key);
  const bool dumped = !dumpExists(path) && platform::makeDirectory(kDumpFolder);
  if (dumped) dumpTexture(path, pixels);
  noteOutcome(key, dumped ? TextureOutcome::dumped : TextureOutcome::stretched);
}
