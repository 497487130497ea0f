#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "intercept/executable_memory.h"
#include "intercept/guard.h"
#include "intercept/intercept.h"
#include "intercept/patcher.h"
#include "intercept/registry.h"
#include "intercept/trampoline.h"
#include "intercept/trampoline_block.h"
#include "platform/little_endian.h"

namespace intercept {
namespace {

using detail::JumpWrite;
using detail::Record;

std::uint32_t address(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }
std::uint8_t* pointer(std::uint32_t a) { return reinterpret_cast<std::uint8_t*>(std::uintptr_t{a}); }

using platform::read32;

// FF 25 [cell]: where the cell points, when the bytes are that jump and the cell can be
// read; otherwise null.
std::uint8_t* throughCell(const std::uint8_t* code) {
  if (detail::readableBytes(code, 6) < 6 || code[0] != 0xFF || code[1] != 0x25) return nullptr;
  const std::uint8_t* cell = pointer(read32(code + 2));
  if (detail::readableBytes(cell, 4) < 4) return nullptr;
  return pointer(read32(cell));
}

std::uint8_t* throughIndirectJump(std::uint8_t* code) {
  std::uint8_t* const destination = throughCell(code);
  return destination != nullptr ? destination : code;
}

void store(void** slot, void* value) {
  if (slot != nullptr) __atomic_store_n(slot, value, __ATOMIC_RELEASE);
}

// Reads the routine and builds its trampoline; on ok, write holds the jump to be written.
Status plan(std::uint8_t* routine, std::uint8_t* handler, JumpWrite& write) {
  const std::size_t readable = detail::readableBytes(routine, kRoutineBytesRead);
  if (readable < kJumpBytes) return Status::unreadable;
  // The hot-patch form's long jump lies in the 5 bytes above the routine.
  const std::size_t above =
      detail::readableBytes(routine - kJumpBytes, kJumpBytes) == kJumpBytes ? kJumpBytes : 0;
  std::uint8_t* const slot = detail::nextTrampoline();
  if (slot == nullptr) return Status::noMemory;
  std::uint8_t bytes[kTrampolineCapacity];
  const Status built = buildTrampoline(routine, readable, address(routine), bytes, sizeof bytes,
                                       address(slot), write.plan, above);
  if (built != Status::ok) return built;
  write.site = routine + write.plan.siteOffset;
  // A chained jump through a cell that cannot be read would fault in the trampoline.
  if (write.site[0] == 0xFF && throughCell(write.site) == nullptr) return Status::unreadable;
  if (!detail::commitTrampoline(slot, bytes, write.plan.size)) return Status::noMemory;
  write.trampoline = slot;
  writeJump(write.jump, address(write.site), address(handler));
  return Status::ok;
}

}  // namespace

// A slot is never emptied on the way: a request for a routine intercepted already may name
// the slot its handler is reading on another thread.
void installMany(std::span<Request> requests) {
  const std::size_t count = requests.size();
  const detail::Guard guard;
  // Everything the batch needs is had before any thread is held: a held thread may own the
  // heap's lock.
  const std::unique_ptr<Record*[]> records(new (std::nothrow) Record*[count]());
  const std::unique_ptr<JumpWrite[]> writes(new (std::nothrow) JumpWrite[count]);
  if (records == nullptr || writes == nullptr || !detail::reserveRecords(count)) {
    for (Request& request : requests) {
      request.status = Status::noMemory;
      store(request.trampoline, nullptr);
    }
    return;
  }

  // Every trampoline is made and stored before any jump is written.
  bool toWrite = false;
  for (std::size_t i = 0; i < count; ++i) {
    Request& request = requests[i];
    JumpWrite& write = writes[i];
    write.status = Status::unreadable;  // a write whose status is not ok is skipped
    auto* const handler = static_cast<std::uint8_t*>(request.handler);
    if (detail::readableBytes(handler, 1) == 0) {
      request.status = Status::unreadable;
      continue;
    }
    auto* const target = static_cast<std::uint8_t*>(request.target);
    // By the target first: a final answer is given without reading the code again.
    Record* record = detail::findRecord(target);
    std::uint8_t* const routine =
        record != nullptr ? static_cast<std::uint8_t*>(record->routine) : throughIndirectJump(target);
    if (record == nullptr) {
      record = detail::findRecord(routine);
      if (record != nullptr) detail::addAlias(target, routine);
    }
    if (record != nullptr && !retryable(record->status)) {
      if (record->status == Status::ok && record->handler != request.handler) {
        request.status = Status::taken;
      } else {
        records[i] = record;  // answered from the record, once the batch is written
      }
      continue;
    }
    if (record == nullptr) record = &detail::addRecord(target, routine, request.handler);
    record->handler = request.handler;
    records[i] = record;
    record->status = plan(routine, throughIndirectJump(handler), write);
    write.status = record->status;
    if (record->status != Status::ok) continue;
    record->trampoline = write.trampoline;
    toWrite = true;
    // The slot first: from the moment the jump is in place the handler may run, on any thread.
    store(request.trampoline, record->trampoline);
  }

  if (toWrite) detail::writeJumps(writes.get(), count);
  for (std::size_t i = 0; i < count; ++i) {
    Record* const record = records[i];
    if (record == nullptr) {
      store(requests[i].trampoline, nullptr);
      continue;
    }
    if (writes[i].trampoline != nullptr && writes[i].status != Status::ok) {
      record->status = writes[i].status;  // planned, but the jump could not be written
      record->trampoline = nullptr;
    }
    requests[i].status = record->status;
    store(requests[i].trampoline, record->status == Status::ok ? record->trampoline : nullptr);
  }
}

Status install(void* target, void* handler, void** trampoline) {
  Request request{target, handler, trampoline};
  installMany({&request, 1});
  return request.status;
}

Interception find(const void* routine) {
  const detail::Guard guard;
  const Record* const record = detail::findRecord(routine);
  if (record == nullptr) return {};
  return {true, record->status, record->handler,
          record->status == Status::ok ? record->trampoline : nullptr};
}

Status forget(const void* begin, std::size_t size) {
  const auto from = reinterpret_cast<std::uintptr_t>(begin);
  if (size > UINTPTR_MAX - from) return Status::badRange;
  const detail::Guard guard;
  detail::forgetRecords(from, from + size);
  return Status::ok;
}

}  // namespace intercept
