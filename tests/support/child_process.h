#pragma once
// Runs a program as a child process and meets its message boxes the way a person would:
// the box is found, read, and closed with its OK button. On Windows the box is real; the
// host stand-in writes "caption: text" to standard error instead.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

struct MessageBoxSeen {
  std::string caption;
  std::string text;
  std::vector<std::string> buttons;  // visible buttons, by their text (Windows only)
};

struct ChildResult {
  bool started = false;
  bool timedOut = false;
  int exitCode = -1;
  std::string output;  // standard output, with LF line ends
  std::string errors;  // standard error
  std::vector<MessageBoxSeen> boxes;
};

// While a box is shown, before OK is pressed: the child's process handle (Windows only).
using WhileBoxShown = std::function<void(void* process)>;

// Runs program with arguments in the current directory, pressing OK on every box it shows.
ChildResult runChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const WhileBoxShown& whileBoxShown = {}, int timeoutSeconds = 60);

}  // namespace testing_support
