#pragma once
// Every routine the kit was asked for: the target as asked, the routine an indirect jump
// there led to, the handler, the trampoline and the last answer. Unguarded on its own: the
// kit's guard is held around every use.
#include <cstddef>
#include <cstdint>

#include "intercept/intercept.h"

namespace intercept::detail {

struct Record {
  void* target = nullptr;
  void* routine = nullptr;
  void* handler = nullptr;
  void* trampoline = nullptr;
  Status status = Status::ok;
  // Another target that leads to a routine recorded already: only its routine counts.
  bool alias = false;
};

// The record of address as a target or as a routine, or null; for an alias's target, the
// record of its routine. Valid until the next add.
Record* findRecord(const void* address);
// Room for `more` records beyond those held, so that add cannot fail; false without memory.
bool reserveRecords(std::size_t more);
// A new record; reserveRecords must have made room for it.
Record& addRecord(void* target, void* routine, void* handler);
void addAlias(void* target, void* routine);
// Drops every record of a routine in [begin, end) and every alias that leads there or starts
// there; a record whose target alone lies there keeps its routine.
void forgetRecords(std::uintptr_t begin, std::uintptr_t end);
// How many records are held, aliases among them.
std::size_t recordCount();

}  // namespace intercept::detail
