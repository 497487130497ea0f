#pragma once
namespace platform {

// The base of a module already loaded in the process, or null; never loads one.
void* loadedModule(const char* name);

// The base of the game's own executable.
void* mainModule();

// A routine that a loaded module exports by name, or null.
void* exportedRoutine(void* module, const char* name);

// Stops thread attach and detach notifications to the module.
void disableThreadNotifications(void* instance);

// Keeps the module that holds address loaded until the process ends, whoever frees it.
void pinModule(const void* address);

}  // namespace platform
