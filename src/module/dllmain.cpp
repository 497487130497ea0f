#include <windows.h>

#include "module/interception_table.h"
#include "platform/loader.h"

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    platform::disableThreadNotifications(instance);
    if (!platform::firstTexliftInProcess()) return TRUE;  // another texlift does the work
    installInterceptions();
    // DirectDraw may jump into the module from now on: no FreeLibrary may unload it.
    platform::pinModule(reinterpret_cast<const void*>(&DllMain));
  }
  return TRUE;
}
