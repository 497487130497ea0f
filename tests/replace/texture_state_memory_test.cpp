#include <gtest/gtest.h>

#include "child_process.h"
#include "scratch.h"

namespace {

using testing_support::runChild;
using testing_support::ScratchFolder;
using testing_support::siblingProgram;
using testing_support::WorkingDirectory;

// A catalogue too large for the game's memory ends the game with the catalogue's own message,
// not with the runtime's silent abort.
TEST(TextureState, CatalogueBeyondMemoryTakesTheCatalogueStop) {
  ScratchFolder folder;
  folder.write("textures/config.cfg", "1 = a.bmp\n2 = b.bmp\n");
  const WorkingDirectory inside(folder.path());
  const auto child = runChild(siblingProgram("texlift_state_out_of_memory_child"), {});
  ASSERT_EQ(child.boxes.size(), 1u) << "expected one message box; standard error: " << child.errors;
  EXPECT_EQ(child.boxes[0].caption, "Error");
  EXPECT_EQ(child.boxes[0].text, "Failed to load texture config");
  EXPECT_EQ(child.exitCode, 1) << "the fatal stop reports failure";
  EXPECT_EQ(child.output, "") << "the program's own code never ran";
}

}  // namespace
