#include <gtest/gtest.h>

#include "child_process.h"
#include "scratch.h"

namespace {

using testing_support::runChild;
using testing_support::ScratchFolder;
using testing_support::siblingProgram;
using testing_support::WorkingDirectory;

TEST(TextureState, ReadsTheCatalogueOfTheWorkingDirectory) {
  ScratchFolder folder;
  folder.write("textures/config.cfg", "; two entries\n1 = a.bmp\n2 = b.bmp\n");
  const WorkingDirectory inside(folder.path());
  const auto child = runChild(siblingProgram("texlift_state_child"), {});
  EXPECT_TRUE(child.boxes.empty()) << child.errors;
  EXPECT_EQ(child.exitCode, 0);
  EXPECT_EQ(child.output, "entries: 2\n");
}

TEST(TextureState, MissingCatalogueEndsTheProcessBeforeAnythingElse) {
  ScratchFolder folder;
  folder.write("config.cfg", "1 = a.bmp\n");  // not inside textures
  const WorkingDirectory inside(folder.path());
  const auto child = runChild(siblingProgram("texlift_state_child"), {});
  ASSERT_EQ(child.boxes.size(), 1u) << "expected one message box; standard error: " << child.errors;
  EXPECT_EQ(child.boxes[0].caption, "Error");
  EXPECT_EQ(child.boxes[0].text, "Failed to load texture config");
#if defined(_WIN32)
  EXPECT_EQ(child.boxes[0].buttons, std::vector<std::string>{"OK"});
#endif
  EXPECT_EQ(child.exitCode, 1) << "the fatal stop reports failure";
  EXPECT_EQ(child.output, "") << "the program's own code never ran";
}

}  // namespace
