// The host's stand-in below the interception kit's registry. The host cannot patch 32-bit
// code: the test's installer, where there is one, takes the place of reading the routine and
// writing the jump, and every answer, the registry, the statuses and the retry of a refusal
// of the moment are the kit's own.
#include <cstdint>

#include "intercept/intercept.h"
#include "intercept/patcher.h"
#include "platform/host/host_controls.h"

namespace platform::host {
namespace {

Installer currentInstaller = nullptr;

}  // namespace

// Each installer starts a fresh registry: a test's images may lie where an earlier test's did.
void setInstaller(Installer installer) {
  __atomic_store_n(&currentInstaller, installer, __ATOMIC_RELEASE);
  intercept::forget(nullptr, UINTPTR_MAX);
}

}  // namespace platform::host

namespace intercept {

// The host's test images are plain memory.
std::size_t readableBytes(const void*, std::size_t size) { return size; }

namespace detail {

// The test images' code is not the host's to follow.
std::uint8_t* routineAt(std::uint8_t* code) { return code; }

// Without an installer nothing is written: a refusal of the moment, asked again next time.
Status planJump(std::uint8_t* routine, std::uint8_t* handler, JumpWrite& write) {
  const platform::host::Installer installer =
      __atomic_load_n(&platform::host::currentInstaller, __ATOMIC_ACQUIRE);
  void* const trampoline = installer != nullptr ? installer(routine, handler) : nullptr;
  if (trampoline == nullptr) return Status::notWritable;
  write.site = routine;
  write.trampoline = static_cast<std::uint8_t*>(trampoline);
  return Status::ok;
}

// The installer has written what it writes.
void writeJumps(JumpWrite*, std::size_t) {}

}  // namespace detail
}  // namespace intercept
