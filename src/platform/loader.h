#pragma once

namespace platform {

// The base of a module already loaded in the process, or null; never loads one.
void* loadedModule(const char* name);

// Stops thread attach and detach notifications to the module.
void disableThreadNotifications(void* instance);

}  // namespace platform
