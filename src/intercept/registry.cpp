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
    if (records[i].target == address || records[i].routine == address) return &records[i];
  }
  return nullptr;
}

bool reserveRecords(std::size_t more) {
  if (count + more <= room) return true;
  const std::size_t wanted = (count + more) * 2;
  void* grown = std::realloc(records, wanted * sizeof(Record));
  if (grown == nullptr) return false;
  records = static_cast<Record*>(grown);
  room = wanted;
  return true;
}

Record& addRecord(void* target, void* routine, void* handler) {
  Record& record = records[count++];
  record = Record{target, routine, handler, nullptr, Status::ok};
  return record;
}

}  // namespace intercept::detail
