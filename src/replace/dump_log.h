#pragma once
// The dump build's notes for the pack author: every texture that is not catalogued is
// written once to textures\dump\KEY.bmp, and logi.log gets one line for each key and what
// happened to it. The player's build links player_build.cpp, where these do nothing.
#include "replace/texture_file.h"

enum class TextureOutcome { dumped, stretched, kept, replaced };

// A line of the session's time and version in logi.log, so that sessions can be told apart.
void startDumpSession() noexcept;
// An uncatalogued texture: dumped, with the surface's masks, when no dump of its key is
// there yet (textures\dump made when missing), noted either way.
void noteUncatalogued(const char* key, const void* pixels,
                      PixelMasks masks = kMasks1555) noexcept;
// "KEY outcome" in logi.log, unless that line is there already.
void noteOutcome(const char* key, TextureOutcome outcome) noexcept;
