#include "replace/make_texture.h"

#include <cstring>

#include "replace/fingerprint.h"
#include "replace/kept_picture.h"
#include "replace/replaced_texture.h"
#include "replace/stretch.h"
#include "replace/texture_constants.h"
#include "replace/texture_state.h"

namespace {
constexpr char kTextureFolder[] = "textures\\";
}  // namespace

bool replacementPath(const char* fileName, char (&path)[kPathSize]) noexcept {
  std::memset(path, 0, sizeof path);
  const std::size_t folder = sizeof kTextureFolder - 1;
  const std::size_t name = std::strlen(fileName);
  if (folder + name >= sizeof path) return false;
  std::memcpy(path, kTextureFolder, folder);
  std::memcpy(path + folder, fileName, name);
  return true;
}

std::uint32_t keyOfPicture(const Picture& picture) noexcept {
  return pictureKey(picture.pixels, static_cast<std::int32_t>(picture.pitch), picture.side,
                    picture.bytesPerPixel);
}

namespace {

TextureOutcome makeByTheCatalogue(const Picture& picture, std::uint32_t pictureKey, void* texture,
                                  LONG texturePitch, const PixelMasks& masks) noexcept {
  char key[kKeyTextSize];
  writeKeyText(pictureKey, key);
  TextureState& state = textureState();
  if (state.showingGameOwn.load(std::memory_order_relaxed)) {
    // What the game would show without the pack: no outcome of the pack's to tell.
    enlargePicture(picture.pixels, picture.pitch, picture.side, picture.bytesPerPixel, texture,
                   texturePitch);
    return TextureOutcome::stretched;
  }
  char fileName[LiveCatalogue::kNameSize];
  if (!state.lookups.fileFor(key, fileName)) {
    noteUncatalogued(key, picture, masks);
    state.outcomes.note(pictureKey, TextureOutcome::stretched);
    enlargePicture(picture.pixels, picture.pitch, picture.side, picture.bytesPerPixel, texture,
                   texturePitch);
    return TextureOutcome::stretched;
  }
  char path[kPathSize];
  const bool named = replacementPath(fileName, path);
  if (named && replaceTexture(path, texture, texturePitch, masks)) {
    noteOutcome(key, TextureOutcome::replaced);
    state.outcomes.note(pictureKey, TextureOutcome::replaced, fileName);
    return TextureOutcome::replaced;
  }
  placePicture(picture.pixels, picture.pitch, picture.side, picture.bytesPerPixel, texture,
               texturePitch, kTextureSide);
  noteOutcome(key, TextureOutcome::kept);
  state.outcomes.note(pictureKey, TextureOutcome::kept, fileName, named ? path : nullptr);
  return TextureOutcome::kept;
}

}  // namespace

TextureOutcome makeTexture(const Picture& picture, std::uint32_t pictureKey, void* texture,
                           LONG texturePitch, const PixelMasks& masks) noexcept {
  const TextureOutcome outcome =
      makeByTheCatalogue(picture, pictureKey, texture, texturePitch, masks);
  // After the texture is made: the game's first texture reads its file alone.
  TextureState& state = textureState();
  state.packWarmer.textureMade(state.lookups.now(), masks);
  return outcome;
}
