#include <unistd.h>

#include "platform/host/host_controls.h"
#include "platform/memory.h"

namespace platform {
namespace {

// A roomy 32-bit process until a test says otherwise.
AddressSpace answer{std::uint64_t{1800} << 20, std::uint64_t{1} << 30};
int walks = 0;

}  // namespace

AddressSpace addressSpace() noexcept {
  ++walks;
  return answer;
}

std::uint64_t availableMemory() noexcept {
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long page = sysconf(_SC_PAGESIZE);
  return pages > 0 && page > 0 ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(page)
                               : 0;
}

namespace host {
void setAddressSpace(const AddressSpace& space) { answer = space; }
int addressSpaceWalks() { return walks; }
}  // namespace host

}  // namespace platform
