#pragma once
// What the host stand-ins answer, for tests: the host has no loader of Windows modules and
// cannot patch 32-bit code.

namespace platform::host {

// loadedModule(name) gives base while the name matches; null clears it.
void setLoadedModule(const char* name, void* base);

using Installer = void (*)(void* target, void* handler, void** slot);
// installInterception forwards to installer; null restores the default, which installs
// nothing.
void setInstaller(Installer installer);

// How many times disableThreadNotifications was called, and with what.
int threadNotificationCalls();
void* lastThreadNotificationInstance();

}  // namespace platform::host
