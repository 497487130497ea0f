#pragma once
// The larger surface made anew from the game's view of it: the texture by its key, then each
// smaller level of a chain from the level above.
#include "replace/game_views.h"

// Once the game may have changed its picture; a picture whose key is the one the texture was
// last made from, as after a lock in which the game only looked, makes nothing and reads no
// file. A smaller level's view changes nothing that Direct3D draws, which shows the levels
// made from the top.
void remakeTexture(GameView& view) noexcept;

// Marks the view drawn into; the texture is made anew when nothing of the game's is open on
// it any more.
void viewDrawn(GameView& view) noexcept;

