#include "allocation_failure.h"

#include <cstdlib>
#include <new>

namespace {

bool failing = false;
int allowedLeft = 0;
bool anyFailed = false;

bool fails() {
  if (!failing) return false;
  if (allowedLeft == 0) {
    anyFailed = true;
    return true;
  }
  --allowedLeft;
  return false;
}

void* allocate(std::size_t size) {
  if (fails()) throw std::bad_alloc();
  if (void* memory = std::malloc(size != 0 ? size : 1)) return memory;
  throw std::bad_alloc();
}

}  // namespace

namespace testing_support {

AllocationFailure::AllocationFailure(int allowed) {
  allowedLeft = allowed;
  anyFailed = false;
  failing = true;
}

bool AllocationFailure::struck() const { return anyFailed; }
AllocationFailure::~AllocationFailure() { failing = false; }

}  // namespace testing_support

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return fails() ? nullptr : std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return fails() ? nullptr : std::malloc(size != 0 ? size : 1);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
