#pragma once
// While an AllocationFailure lives, every operator new of the process fails as it does when
// memory runs out. The replacement operators live in allocation_failure.cpp, which a test
// program compiles in itself.

namespace testing_support {

class AllocationFailure {
 public:
  AllocationFailure();
  ~AllocationFailure();
  AllocationFailure(const AllocationFailure&) = delete;
  AllocationFailure& operator=(const AllocationFailure&) = delete;
};

}  // namespace testing_support
