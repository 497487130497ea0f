#include <cstdint>
#include <memory>
#include <new>

#include "intercept/guard.h"
#include "intercept/intercept.h"
#include "intercept/patcher.h"
#include "intercept/registry.h"

namespace intercept {
namespace {

using detail::JumpWrite;
using detail::Record;

void store(void** slot, void* value) {
  if (slot != nullptr) __atomic_store_n(slot, value, __ATOMIC_RELEASE);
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
    if (readableBytes(handler, 1) == 0) {
      request.status = Status::unreadable;
      continue;
    }
    auto* const target = static_cast<std::uint8_t*>(request.target);
    // By the target first: a final answer is given without reading the code again.
    Record* record = detail::findRecord(target);
    std::uint8_t* const routine =
        record != nullptr ? static_cast<std::uint8_t*>(record->routine) : detail::routineAt(target);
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
    record->status = detail::planJump(routine, detail::routineAt(handler), write);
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
