#pragma once
// A game's folder for the end-to-end tests: what the small games print, and the pictures
// they leave in shown/ of what each surface held after its unlock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "scratch.h"

namespace testing_support {

class GameFolder : public ::testing::Test {
 protected:
  std::vector<unsigned char> shown(int picture) const {
    const std::string bytes =
        readBytes(folder_.path() / "shown" / ("picture_" + std::to_string(picture) + ".raw"));
    return std::vector<unsigned char>(bytes.begin(), bytes.end());
  }
  static bool has(const ChildResult& run, const std::string& line) {
    return run.output.find(line + "\n") != std::string::npos;
  }

  ScratchFolder folder_;
};

}  // namespace testing_support
