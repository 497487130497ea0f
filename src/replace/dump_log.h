#pragma once
// The dump build's notes for the pack author: every texture that is not catalogued is
// written once to textures\dump\KEY.bmp, and logi.log gets one line for each key and what
// happened to it. The player's build links player_build.cpp, where these do nothing.
#include "replace/picture.h"
#include "replace/texture_file.h"

enum class TextureOutcome { dumped, stretched, kept, replaced };

// A line of the session's time and version in logi.log, so that sessions can be told apart.
void startDumpSession() noexcept;
// An uncatalogued texture: dumped as a fresh 1024x1024 surface holding the game's picture
// in its corner, with the surface's masks, when no dump of its key is there yet
// (textures\dump made when missing), noted either way. Only 16- and 32-bit pictures are dumped.
void noteUncatalogued(const char* key, const Picture& picture,
                      PixelMasks masks = kMasks1555) noexcept;
// "KEY outcome" in logi.log, unless that line is there already.
void noteOutcome(const char* key, TextureOutcome outcome) noexcept;
