#pragma once
// While an AllocationFailure lives, every operator new of the process fails as it does when
// memory runs out, once the given number of them has succeeded. The replacement operators
// live in allocation_failure.cpp, which a test program compiles in itself.

namespace testing_support {

class AllocationFailure {
 public:
  explicit AllocationFailure(int allowed = 0);
  ~AllocationFailure();
  AllocationFailure(const AllocationFailure&) = delete;
  AllocationFailure& operator=(const AllocationFailure&) = delete;

  // Whether an allocation has failed since.
  bool struck() const;
};

}  // namespace testing_support
