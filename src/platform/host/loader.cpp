#include <cstring>
#include <string>

#include "platform/host/host_controls.h"
#include "platform/loader.h"

namespace platform {
namespace {

std::string moduleName;
void* moduleBase = nullptr;
int notificationCalls = 0;
void* notificationInstance = nullptr;
const host::Export* exports = nullptr;
void (*watcher)(const ModuleEvent& event) = nullptr;
bool watching = true;

}  // namespace

void* loadedModule(const char* name) {
  // The match is exact, including case.
  return moduleBase != nullptr && moduleName == name ? moduleBase : nullptr;
}

void* mainModule() { return host::mainModuleBase(); }

void* exportedRoutine(void* module, const char* name) {
  // The null test matters while no module is set: moduleBase is null then too and would match.
  if (module == nullptr || module != moduleBase) return nullptr;
  for (const host::Export* e = exports; e != nullptr && e->name != nullptr; ++e) {
    if (std::strcmp(e->name, name) == 0) return e->routine;
  }
  return nullptr;
}

bool firstTexliftInProcess() { return true; }

void disableThreadNotifications(void* instance) {
  ++notificationCalls;
  notificationInstance = instance;
}

void pinModule(const void*) {}

bool watchModules(void (*notify)(const ModuleEvent& event)) {
  if (!watching) return false;
  watcher = notify;
  return true;
}

namespace host {

namespace {
void* mainBase = nullptr;
}  // namespace

void setMainModule(void* base) { mainBase = base; }
void* mainModuleBase() { return mainBase; }

void setLoadedModule(const char* name, void* base, const Export* moduleExports) {
  // A std::string cannot be assigned from a null pointer.
  moduleName = name != nullptr ? name : "";
  moduleBase = base;
  // Only the pointer is kept, so the caller's list must outlive the lookups.
  exports = moduleExports;
}

void watchModulesAnswers(bool answer) { watching = answer; }

bool tellModule(const ModuleEvent& event) {
  if (watcher == nullptr) return false;
  watcher(event);
  return true;
}

int threadNotificationCalls() { return notificationCalls; }
void* lastThreadNotificationInstance() { return notificationInstance; }

}  // namespace host
}  // namespace platform
