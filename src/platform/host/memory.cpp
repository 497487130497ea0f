#include "platform/host/host_controls.h"
#include "platform/memory.h"

namespace platform {
namespace {

// A roomy 32-bit process until a test says otherwise.
AddressSpace answer{std::uint64_t{2} << 30, std::uint64_t{1536} << 20, std::uint64_t{1} << 30};

}  // namespace

AddressSpace addressSpace(bool largestBlock) noexcept {
  AddressSpace space = answer;
  if (!largestBlock) space.largestFree = 0;
  return space;
}

namespace host {
void setAddressSpace(const AddressSpace& space) { answer = space; }
}  // namespace host

}  // namespace platform
