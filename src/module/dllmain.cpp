#include <windows.h>

#include "module/ddraw_reload.h"
#include "module/dropin_notes.h"
#include "module/interception_table.h"
#include "module/road_in.h"
#include "platform/loader.h"
#include "replace/pack_keys.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    platform::disableThreadNotifications(instance);
    if (!platform::firstTexliftInProcess()) return TRUE;  // another texlift does the work
    logRoadIn();
    logPackKeys();
    // The module never loads ddraw.dll itself. A drop-in ddraw.dll hands over the real one
    // through texliftInstallOn instead.
    if (installInterceptionsOnce(platform::loadedModule("ddraw.dll"))) watchDirectDrawReloads();
    // DirectDraw may jump into the module from now on: no FreeLibrary may unload it.
    platform::pinModule(reinterpret_cast<const void*>(&DllMain));
  }
  return TRUE;
}

// Called by the drop-in ddraw.dll at the game's first DirectDraw call, outside the loader
// lock, with the real DirectDraw it has loaded; true when this call installed the module.
// Its name is TEXLIFT_INSTALL_EXPORT, by which the drop-in finds it (the drop-in's tests
// hold the two to be one).
extern "C" __declspec(dllexport) BOOL texliftInstallOn(void* ddraw) {
  if (!platform::firstTexliftInProcess()) return FALSE;
  logDropInNotes();
  if (!installInterceptionsOnce(ddraw)) return FALSE;
  watchDirectDrawReloads();
  return TRUE;
}
