// The player's build: texlift.dll needs its catalogue, and writes no dumps.
#include "platform/texlift_names.h"
#include "replace/dump_log.h"
#include "replace/module_build.h"

const ModuleBuild kModuleBuild{TEXLIFT_MODULE_FILE, TEXLIFT_MODULE_FILE ": the player's build",
                               false};

void startDumpSession() noexcept {}
void noteUncatalogued(const char*, const Picture&, PixelMasks) noexcept {}
void noteOutcome(const char*, TextureOutcome) noexcept {}
