#pragma once
#include <gtest/gtest.h>

#include <string>

namespace testing_support {

// Names a parameterised case after its table row's `name`.
struct CaseName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& row) const {
    return row.param.name;
  }
};

}  // namespace testing_support

// Table rows print as their names in test listings and failure messages.
#define TEXLIFT_PRINTS_AS_NAME(Case) \
  inline void PrintTo(const Case& row, std::ostream* out) { *out << row.name; }
