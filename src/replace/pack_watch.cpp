#include "replace/pack_watch.h"

#include <cstring>
#include <new>

#include "platform/files.h"

namespace {
constexpr char kTextureFolder[] = "textures";
}  // namespace

bool PackWatch::changed() noexcept {
  if (!started_) {
    started_ = true;
    since_ = platform::fileClockNow();
    folder_.start(kTextureFolder);
    return false;
  }
  return folder_.changed();
}

bool PackWatch::fileChanged(const char* path, unsigned reading) noexcept {
  platform::FileStamp now{};
  const bool present = platform::fileStamp(path, now);
  try {
    const auto [found, first] = seen_.try_emplace(path);
    Seen& seen = found->second;
    if (!first && seen.reading == reading) return seen.changed;
    seen.changed = first ? !present || now.written >= since_ : !(now == seen.stamp);
    seen.stamp = now;
    seen.reading = reading;
    return seen.changed;
  } catch (const std::bad_alloc&) {
    // Made again rather than missed.
    return true;
  }
}

bool textureToRemake(const char* oldName, const char* newName, bool byHand,
                     bool newFileChanged) noexcept {
  if (*oldName == '\0' && *newName == '\0') return false;
  if (byHand) return true;
  return std::strcmp(oldName, newName) != 0 || (*newName != '\0' && newFileChanged);
}
