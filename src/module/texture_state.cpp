#include "module/texture_state.h"

#include "platform/fatal_stop.h"
#include "replace/fingerprint.h"
#include "replace/texture_file.h"

TextureState::TextureState() {
#if defined(TEXLIFT_DUMP_TEXTURES)
  // Dumping the game's textures is a pack author's first step, before any catalogue.
  catalogue.load("textures\\config.cfg");
#else
  if (!catalogue.load("textures\\config.cfg")) fatalStop("Failed to load texture config");
#endif
}

std::uint32_t TextureState::textureFingerprint(const void* words,
                                               std::int32_t byteCount) noexcept {
  return ::textureFingerprint(words, byteCount);
}

bool TextureState::loadReplacementTexture(const char* path, void* pixels,
                                          bool* whole) noexcept {
  return ::loadReplacementTexture(path, pixels, whole);
}
