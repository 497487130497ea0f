#pragma once
#include <cstddef>

namespace platform {

// The base of a module already loaded in the process, or null; never loads one.
void* loadedModule(const char* name);

// The base of the game's own executable.
void* mainModule();

// A routine that a loaded module exports by name, or null.
void* exportedRoutine(void* module, const char* name);

// True in the first texlift module of the process, texlift.dll or the dump build, and false
// in any that came after it; the same answer every time within one module.
bool firstTexliftInProcess();

// Stops thread attach and detach notifications to the module.
void disableThreadNotifications(void* instance);

// Keeps the module that holds address loaded until the process ends, whoever frees it.
void pinModule(const void* address);

// A module the system has just loaded, not yet started, or is unloading.
struct ModuleEvent {
  bool loaded;       // false: unloaded
  void* base;
  std::size_t size;  // the bytes of the image in memory
  const char* name;  // its file name without the folder, in lower case; '?' for any letter
                     // not ASCII
};

// Has notify called for every module loaded or unloaded from now on, where the system tells
// it (Windows Vista and later, and Wine); false where it does not (Windows XP) or refuses.
// notify runs on the thread that loads or frees the module, under the loader lock, as
// DllMain does: it may patch code, but must not load a module or wait for another thread.
// At most once a process; nothing stops the notifications.
bool watchModules(void (*notify)(const ModuleEvent& event));

}  // namespace platform
