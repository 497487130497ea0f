// The drop-in ddraw.dll: a game that loads ddraw.dll from its own folder gets this one,
// which brings in the real DirectDraw and texlift at the game's first call (see
// real_directdraw.h) and passes every call on (exports.S). Nothing is loaded here, under the
// loader lock.
#include <windows.h>

#include "dropin/com_creation.h"
#include "dropin/real_directdraw.h"

extern "C" BOOL WINAPI dropinEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    dropin::self = instance;
    DisableThreadLibraryCalls(instance);
    dropin::leadComCreationThroughDropIn();
    // The game's imports and the export slots lead into the drop-in from now on.
    HMODULE pinned = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCSTR>(&dropinEntry), &pinned);
  }
  return TRUE;
}
