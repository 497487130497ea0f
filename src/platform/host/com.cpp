#include "platform/com.h"
#include "platform/host/host_controls.h"

namespace platform {
namespace {
host::InterfaceAnswer answer = nullptr;
host::InterfaceRelease giveBack = nullptr;
}

void* queryInterface(void* object, Interface version) {
  return answer != nullptr ? answer(object, version) : nullptr;
}

void release(void* object) {
  if (giveBack != nullptr) giveBack(object);
}

int surfaceVersionAskedFor(const void* interfaceId) {
  return answer != nullptr && interfaceId != nullptr ? *static_cast<const int*>(interfaceId) : -1;
}

// The host has no COM classes.
bool makesDirectDraw(const void*) { return false; }

namespace host {
void answerInterfaces(InterfaceAnswer newAnswer, InterfaceRelease newRelease) {
  answer = newAnswer;
  giveBack = newRelease;
}
}  // namespace host

}  // namespace platform
