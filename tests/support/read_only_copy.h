#pragma once
// Bytes on pages of their own that nothing may write: a write ends the test program, as it
// ends a game that keeps its data in read-only memory.
#include <cstddef>

namespace testing_support {

class ReadOnlyCopy {
 public:
  ReadOnlyCopy(const void* bytes, std::size_t size);
  ~ReadOnlyCopy();
  ReadOnlyCopy(const ReadOnlyCopy&) = delete;
  ReadOnlyCopy& operator=(const ReadOnlyCopy&) = delete;

  void* get() const { return memory_; }

 private:
  void* memory_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace testing_support
