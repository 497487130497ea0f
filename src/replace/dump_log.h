#pragma once
// The dump build's notes for the pack author: every texture it has no file for is written
// once to textures\dump\KEY.bmp, and logi.log gets one line for each key and what happened
// to it. In the player's build these do nothing and cost nothing.

enum class TextureOutcome { dumped, stretched, kept, replaced };

#if defined(TEXLIFT_DUMP_TEXTURES)
// An uncatalogued texture: dumped when no dump of its key is there yet, noted either way.
void noteUncatalogued(const char* key, const void* pixels) noexcept;
// "KEY outcome" in logi.log, unless that line is there already.
void noteOutcome(const char* key, TextureOutcome outcome) noexcept;
#else
inline void noteUncatalogued(const char*, const void*) noexcept {}
inline void noteOutcome(const char*, TextureOutcome) noexcept {}
#endif
