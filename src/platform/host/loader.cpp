#include <string>

#include "platform/host/host_controls.h"
#include "platform/loader.h"

namespace platform {
namespace {

std::string moduleName;
void* moduleBase = nullptr;
int notificationCalls = 0;
void* notificationInstance = nullptr;

}  // namespace

void* loadedModule(const char* name) {
  return moduleBase != nullptr && moduleName == name ? moduleBase : nullptr;
}

void disableThreadNotifications(void* instance) {
  ++notificationCalls;
  notificationInstance = instance;
}

namespace host {

void setLoadedModule(const char* name, void* base) {
  moduleName = name != nullptr ? name : "";
  moduleBase = base;
}

int threadNotificationCalls() { return notificationCalls; }
void* lastThreadNotificationInstance() { return notificationInstance; }

}  // namespace host
}  // namespace platform
