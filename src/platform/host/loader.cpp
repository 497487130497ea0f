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
int pins = 0;

}  // namespace

void* loadedModule(const char* name) {
  return moduleBase != nullptr && moduleName == name ? moduleBase : nullptr;
}

void* exportedRoutine(void* module, const char* name) {
  if (module == nullptr || module != moduleBase) return nullptr;
  for (const host::Export* e = exports; e != nullptr && e->name != nullptr; ++e) {
    if (std::strcmp(e->name, name) == 0) return e->routine;
  }
  return nullptr;
}

// The host's test images are plain memory.
std::size_t readableBytes(const void*, std::size_t size) { return size; }

void disableThreadNotifications(void* instance) {
  ++notificationCalls;
  notificationInstance = instance;
}

void pinModule(const void*) { ++pins; }

namespace host {

void setLoadedModule(const char* name, void* base, const Export* moduleExports) {
  moduleName = name != nullptr ? name : "";
  moduleBase = base;
  exports = moduleExports;
}

int threadNotificationCalls() { return notificationCalls; }
void* lastThreadNotificationInstance() { return notificationInstance; }
int pinCalls() { return pins; }

}  // namespace host
}  // namespace platform
