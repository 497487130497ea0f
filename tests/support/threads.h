#pragma once
// Several threads at once, in both builds: the Windows build's thread model has no
// std::thread.
#include <functional>

namespace testing_support {

// Runs body(0) .. body(count - 1), each on a thread of its own, and waits for them all.
void runThreads(int count, const std::function<void(int)>& body);

}  // namespace testing_support
