#include "intercept/executable_memory.h"

#include <windows.h>

#include <cstring>

#include "intercept/intercept.h"

namespace intercept {
namespace detail {
namespace {

bool readableProtection(DWORD protection) {
  // PAGE_GUARD is a flag added to a protection such as PAGE_READWRITE, so it must be ruled out
  // first: the test below would accept the pair, and a read would raise an exception.
  if ((protection & (PAGE_GUARD | PAGE_NOACCESS)) != 0) return false;
  return (protection & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                        PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY)) != 0;
}

}  // namespace

std::uint8_t* newExecutableBlock(std::size_t bytes) {
  return static_cast<std::uint8_t*>(
      VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READ));
}

bool writeCode(std::uint8_t* at, const std::uint8_t* bytes, std::size_t size) {
  DWORD previous = 0;
  // Never without execute: trampolines made earlier on the same page may be running.
  if (!VirtualProtect(at, size, PAGE_EXECUTE_READWRITE, &previous)) return false;
  std::memcpy(at, bytes, size);
  DWORD ignored = 0;
  VirtualProtect(at, size, previous, &ignored);
  // Without this the processor might still run instructions it fetched before the copy.
  FlushInstructionCache(GetCurrentProcess(), at, size);
  return true;
}

}  // namespace detail

std::size_t readableBytes(const void* at, std::size_t wanted) {
  const auto start = reinterpret_cast<std::uintptr_t>(at);
  std::size_t readable = 0;
  while (readable < wanted) {
    MEMORY_BASIC_INFORMATION region{};
    if (VirtualQuery(reinterpret_cast<void*>(start + readable), &region, sizeof region) == 0) break;
    if (region.State != MEM_COMMIT || !detail::readableProtection(region.Protect)) break;
    readable = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize - start;
  }
  return readable < wanted ? readable : wanted;
}

}  // namespace intercept
