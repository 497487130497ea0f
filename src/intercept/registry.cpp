#include "intercept/registry.h"

#include <cstdlib>

namespace intercept::detail {
namespace {

Record* records = nullptr;
std::size_t count = 0;
std::size_t room = 0;

}  // namespace

Record* findRecord(const void* address) {
  for (std::size_t i = 0; i < count; ++i) {
    const Record& record = records[i];
    // An alias answers to its target alone, so a search for its routine passes it by and reaches
    // the full record.
    if (record.alias ? record.target == address : record.target == address || record.routine == address) {
      return record.alias ? findRecord(record.routine) : &records[i];
    }
  }
  return nullptr;
}

bool reserveRecords(std::size_t more) {
  if (count + more <= room) return true;
  // Twice the need, so that few calls reallocate: with none held, asking for 3 makes room for 6.
  // Growing may move the array, which ends every pointer findRecord gave.
  const std::size_t wanted = (count + more) * 2;
  void* grown = std::realloc(records, wanted * sizeof(Record));
  if (grown == nullptr) return false;
  records = static_cast<Record*>(grown);
  room = wanted;
  return true;
}

Record& addRecord(void* target, void* routine, void* handler) {
  Record& record = records[count++];
  record = Record{target, routine, handler, nullptr, Status::ok, false};
  return record;
}

void addAlias(void* target, void* routine) {
  records[count++] = Record{target, routine, nullptr, nullptr, Status::ok, true};
}

void forgetRecords(std::uintptr_t begin, std::uintptr_t end) {
  const auto inside = [&](const void* address) {
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    return at >= begin && at < end;
  };
  std::size_t kept = 0;
  for (std::size_t i = 0; i < count; ++i) {
    Record record = records[i];
    if (inside(record.routine) || (record.alias && inside(record.target))) continue;
    // The routine's jump is still in place; only the address that led to it is gone.
    if (inside(record.target)) record.target = record.routine;
    records[kept++] = record;
  }
  count = kept;
}

std::size_t recordCount() { return count; }

}  // namespace intercept::detail
