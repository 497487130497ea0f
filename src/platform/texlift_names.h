#pragma once
// What texlift's modules, the drop-in, the launcher and the tests all know of one another:
// the module's files and the order a road looks for them in, the export the drop-in calls,
// the environment variable that names the road, and texlift.log: its name, its first line and
// its stop lines, written and read by these same words. Literals and constexpr only, for the
// drop-in has no C runtime; each literal is a macro too, so that a wide one is L"" NAME.

#define TEXLIFT_MODULE_FILE "texlift.dll"
#define TEXLIFT_DUMP_MODULE_FILE "texlift-dump.dll"
#define TEXLIFT_INSTALL_EXPORT "texliftInstallOn"
#define TEXLIFT_ROAD_VARIABLE_NAME "TEXLIFT_ROAD"
#define TEXLIFT_LOG_FILE "texlift.log"
// The log's first line: TEXLIFT_SESSION_START VERSION TEXLIFT_SESSION_OF "YYYY-MM-DD HH:MM:SS"
// TEXLIFT_SESSION_IN FOLDER.
#define TEXLIFT_SESSION_START "texlift "
#define TEXLIFT_SESSION_OF ", session of "
#define TEXLIFT_SESSION_IN ", in "
// Why texlift stopped the game, written before its message box: TEXLIFT_STOP "\"MESSAGE\": why".
#define TEXLIFT_STOP "stop "

namespace texlift_names {

// A module already in the game is taken in this order: the player's build, then the dump
// build that texlift-launch --dump puts in.
inline constexpr const char* kModuleFiles[] = {TEXLIFT_MODULE_FILE, TEXLIFT_DUMP_MODULE_FILE};
inline constexpr const wchar_t* kModuleFilesWide[] = {L"" TEXLIFT_MODULE_FILE,
                                                       L"" TEXLIFT_DUMP_MODULE_FILE};

namespace detail {
constexpr bool startsWith(const char* text, const char* start) {
  while (*start != '\0') {
    if (*text++ != *start++) return false;
  }
  return true;
}
}  // namespace detail

// Whether a line of the log is a session's first line.
constexpr bool isSessionLine(const char* line) {
  if (!detail::startsWith(line, TEXLIFT_SESSION_START)) return false;
  for (const char* at = line; *at != '\0'; ++at) {
    if (detail::startsWith(at, TEXLIFT_SESSION_OF)) return true;
  }
  return false;
}

// What a stop line says behind its mark, "\"MESSAGE\": why"; null for any other line.
constexpr const char* stopOf(const char* line) {
  return detail::startsWith(line, TEXLIFT_STOP "\"") ? line + sizeof TEXLIFT_STOP - 1 : nullptr;
}

}  // namespace texlift_names
