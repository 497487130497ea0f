#pragma once
// Which road brought the module into the game, said in texlift.log: texlift-launch and the
// drop-in ddraw.dll each name themselves in TEXLIFT_ROAD_VARIABLE while they load the module;
// without either, the game loaded it itself.

#include "platform/texlift_names.h"

// The environment variable the launcher and the drop-in set; the module takes it out again
// so that programs the game starts do not inherit it.
#define TEXLIFT_ROAD_VARIABLE L"" TEXLIFT_ROAD_VARIABLE_NAME

// Once, in the module's attach notification.
void logRoadIn();
