/*
 * Starts one thread for each index and waits for them, with Win32 calls in the Windows build and
 * std::thread elsewhere.
 */
#include "threads.h"

#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <thread>
#endif

namespace testing_support {

#if defined(_WIN32)
namespace {
struct Start {
  const std::function<void(int)>* body;
  int index;
};
DWORD WINAPI runOne(void* start) {
  const auto* s = static_cast<const Start*>(start);
  (*s->body)(s->index);
  return 0;
}
}  // namespace

void runThreads(int count, const std::function<void(int)>& body) {
  // Sized in full before the first thread starts: each thread reads its element through a pointer,
  // which a growing vector would leave dangling.
  std::vector<Start> starts(static_cast<std::size_t>(count));
  std::vector<HANDLE> threads;
  for (int i = 0; i < count; ++i) {
    starts[static_cast<std::size_t>(i)] = {&body, i};
    threads.push_back(CreateThread(nullptr, 0, runOne, &starts[static_cast<std::size_t>(i)], 0, nullptr));
  }
  WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
  for (HANDLE thread : threads) CloseHandle(thread);
}
#else
void runThreads(int count, const std::function<void(int)>& body) {
  std::vector<std::thread> threads;
  // Each std::thread calls its own copy of body, while the Windows threads share the caller's
  // object.
  for (int i = 0; i < count; ++i) threads.emplace_back(body, i);
  for (std::thread& thread : threads) thread.join();
}
#endif

}  // namespace testing_support
