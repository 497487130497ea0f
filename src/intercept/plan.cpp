#include <cstdint>

#include "intercept/executable_memory.h"
#include "intercept/intercept.h"
#include "intercept/patcher.h"
#include "intercept/trampoline.h"
#include "intercept/trampoline_block.h"
#include "intercept/words.h"

namespace intercept::detail {
namespace {

std::uint32_t address(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }
std::uint8_t* pointer(std::uint32_t a) { return reinterpret_cast<std::uint8_t*>(std::uintptr_t{a}); }

// FF 25 [cell]: where the cell points, when the bytes are that jump and the cell can be
// read; otherwise null.
std::uint8_t* throughCell(const std::uint8_t* code) {
  if (readableBytes(code, 6) < 6 || code[0] != 0xFF || code[1] != 0x25) return nullptr;
  const std::uint8_t* cell = pointer(read32(code + 2));
  if (readableBytes(cell, 4) < 4) return nullptr;
  return pointer(read32(cell));
}

}  // namespace

std::uint8_t* routineAt(std::uint8_t* code) {
  std::uint8_t* const destination = throughCell(code);
  return destination != nullptr ? destination : code;
}

Status planJump(std::uint8_t* routine, std::uint8_t* handler, JumpWrite& write) {
  const std::size_t readable = readableBytes(routine, kRoutineBytesRead);
  if (readable < kJumpBytes) return Status::unreadable;
  // The hot-patch form's long jump lies in the 5 bytes above the routine.
  const std::size_t above =
      readableBytes(routine - kJumpBytes, kJumpBytes) == kJumpBytes ? kJumpBytes : 0;
  std::uint8_t* const slot = nextTrampoline();
  if (slot == nullptr) return Status::noMemory;
  std::uint8_t bytes[kTrampolineCapacity];
  const Status built = buildTrampoline(routine, readable, address(routine), bytes, sizeof bytes,
                                       address(slot), write.plan, above);
  if (built != Status::ok) return built;
  write.site = routine + write.plan.siteOffset;
  // A chained jump through a cell that cannot be read would fault in the trampoline.
  if (write.site[0] == 0xFF && throughCell(write.site) == nullptr) return Status::unreadable;
  if (!commitTrampoline(slot, bytes, write.plan.size)) return Status::noMemory;
  write.trampoline = slot;
  writeJump(write.jump, address(write.site), address(handler));
  return Status::ok;
}

}  // namespace intercept::detail
