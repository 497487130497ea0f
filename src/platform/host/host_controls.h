#pragma once
// What the host stand-ins answer, for tests: the host has no loader of Windows modules and
// cannot patch 32-bit code.

#include "platform/com.h"
#include "platform/loader.h"
#include "platform/memory.h"

namespace platform::host {

// One routine a module exports; a list of them ends with a null name.
struct Export {
  const char* name;
  void* routine;
};

// loadedModule(name) gives base while the name matches, and exportedRoutine finds the
// exports listed; null clears it.
void setLoadedModule(const char* name, void* base, const Export* exports = nullptr);

// Whether watchModules takes a watcher (true, the default) or answers as Windows XP does.
void watchModulesAnswers(bool answer);
// Tells the watcher watchModules took of the event, as the system would; false without one.
bool tellModule(const ModuleEvent& event);

// What mainModule gives: null until set.
void setMainModule(void* base);
void* mainModuleBase();

// Below the kit's registry on the host: installer stands for the routine's code, and gives
// the trampoline of an interception written, or null for a refusal of the moment (notWritable,
// tried again at the next request). Null, the default, refuses every one. Each call starts
// the registry afresh.
using Installer = void* (*)(void* target, void* handler);
void setInstaller(Installer installer);

// queryInterface asks answer, which gives the object's interface of that version or null;
// null, the default: no object answers to any. release hands the reference back to
// giveBack, where one is given.
using InterfaceAnswer = void* (*)(void* object, Interface version);
using InterfaceRelease = void (*)(void* object);
void answerInterfaces(InterfaceAnswer answer, InterfaceRelease giveBack = nullptr);

// How many times disableThreadNotifications was called, and with what.
int threadNotificationCalls();
void* lastThreadNotificationInstance();

// What addressSpace answers, and how many times it was asked.
void setAddressSpace(const AddressSpace& space);
int addressSpaceWalks();

}  // namespace platform::host
