#pragma once
// What tells texlift.dll from its dump build, chosen when a module is linked: texlift.dll
// links player_build.cpp, texlift-dump.dll dump_log.cpp, and everything else is the same
// code in both.
struct ModuleBuild {
  const char* name;
  const char* described;   // its first word in texlift.log
  bool catalogueOptional;  // the dump build is a pack author's first step, before any
};

extern const ModuleBuild kModuleBuild;
