#include <cstring>

#include "intercept/executable_memory.h"
#include "intercept/intercept.h"
#include "intercept/patcher.h"
#include "intercept/trampoline.h"

namespace intercept {
namespace {

// FF 25 [cell]: the routine is wherever the cell points, if the cell can be read.
std::uint8_t* throughIndirectJump(std::uint8_t* code) {
  if (detail::readableBytes(code, 6) < 6 || code[0] != 0xFF || code[1] != 0x25) return code;
  void* cell = nullptr;
  std::memcpy(&cell, code + 2, sizeof cell);
  if (detail::readableBytes(cell, sizeof cell) < sizeof cell) return code;
  void* destination = nullptr;
  std::memcpy(&destination, cell, sizeof destination);
  return static_cast<std::uint8_t*>(destination);
}

std::uint32_t address(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }

}  // namespace

Status install(void* target, void* handler, void** trampoline) {
  __atomic_store_n(trampoline, nullptr, __ATOMIC_RELEASE);
  std::uint8_t* routine = throughIndirectJump(static_cast<std::uint8_t*>(target));
  std::uint8_t* destination = throughIndirectJump(static_cast<std::uint8_t*>(handler));
  const std::size_t readable = detail::readableBytes(routine, kRoutineBytesRead);
  if (readable < kJumpBytes || detail::readableBytes(destination, 1) == 0) {
    return Status::unreadable;
  }

  std::uint8_t* slot = detail::nextTrampoline();
  if (slot == nullptr) return Status::noMemory;
  std::uint8_t bytes[kTrampolineCapacity];
  TrampolinePlan plan;
  const Status built = buildTrampoline(routine, readable, address(routine), bytes, sizeof bytes,
                                       address(slot), plan);
  if (built != Status::ok) return built;
  if (!detail::commitTrampoline(slot, bytes, plan.size)) return Status::noMemory;

  // The slot first: from the moment the jump is in place the handler may run, on any thread.
  __atomic_store_n(trampoline, static_cast<void*>(slot), __ATOMIC_RELEASE);
  std::uint8_t jump[kJumpBytes];
  writeJump(jump, address(routine), address(destination));
  const Status written = detail::writeJumpOver(routine, jump, plan, slot);
  if (written != Status::ok) __atomic_store_n(trampoline, nullptr, __ATOMIC_RELEASE);
  return written;
}

}  // namespace intercept
