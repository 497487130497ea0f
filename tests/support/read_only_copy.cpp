#include "read_only_copy.h"

#include <cstdlib>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace testing_support {

ReadOnlyCopy::ReadOnlyCopy(const void* bytes, std::size_t size) : size_(size) {
#if defined(_WIN32)
  memory_ = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (memory_ == nullptr) std::abort();
  std::memcpy(memory_, bytes, size);
  DWORD previous = 0;
  if (!VirtualProtect(memory_, size, PAGE_READONLY, &previous)) std::abort();
#else
  memory_ = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory_ == MAP_FAILED) std::abort();
  std::memcpy(memory_, bytes, size);
  if (mprotect(memory_, size, PROT_READ) != 0) std::abort();
#endif
}

ReadOnlyCopy::~ReadOnlyCopy() {
#if defined(_WIN32)
  VirtualFree(memory_, 0, MEM_RELEASE);
#else
  munmap(memory_, size_);
#endif
}

}  // namespace testing_support
