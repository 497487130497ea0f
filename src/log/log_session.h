#pragma once
// The log's one session, for the log itself and its restart (log_restart.cpp); nothing
// outside the log sees it.
#include <cstddef>
#include <cstdio>

#include "platform/threads.h"

namespace log_detail {

// A few hundred lines tell everything a session has to tell; more would be a loop's.
constexpr int kMostLines = 250;
constexpr std::size_t kLineBytes = 300;

struct Session {
  platform::SpinLock guard;
  bool started = false;
  std::FILE* file = nullptr;  // null too when the folder takes no file
  int lines = 0;
  char written[kMostLines][kLineBytes] = {};
};

extern Session session;

}  // namespace log_detail
