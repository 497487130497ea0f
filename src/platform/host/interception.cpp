#include "platform/host/host_controls.h"
#include "platform/interception.h"

namespace platform {
namespace {

host::Installer currentInstaller = nullptr;

}  // namespace

void installInterception(void* target, void* handler, void** slot) {
  if (currentInstaller != nullptr) {
    currentInstaller(target, handler, slot);
    return;
  }
  *slot = nullptr;
}

// The host's test images are plain memory.
std::size_t readableBytes(const void*, std::size_t size) { return size; }

namespace host {

void setInstaller(Installer installer) { currentInstaller = installer; }

}  // namespace host
}  // namespace platform
