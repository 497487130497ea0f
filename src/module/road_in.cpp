#include "module/road_in.h"

#include <windows.h>

#include "log/texlift_log.h"

void logRoadIn() {
  wchar_t road[16];
  const DWORD length = GetEnvironmentVariableW(TEXLIFT_ROAD_VARIABLE, road, 16);
  SetEnvironmentVariableW(TEXLIFT_ROAD_VARIABLE, nullptr);
  if (length > 0 && length < 16 && lstrcmpW(road, L"launcher") == 0) {
    logEvent("came in through texlift-launch, before the game's own code ran");
  } else if (length > 0 && length < 16 && lstrcmpW(road, L"drop-in") == 0) {
    logEvent("came in through the drop-in ddraw.dll, at the game's first DirectDraw call");
  } else {
    logEvent("came in loaded by the game itself (neither texlift-launch nor the drop-in)");
  }
}
