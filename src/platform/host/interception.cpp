#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/host/host_controls.h"
#include "platform/interception.h"

namespace platform {
namespace {

host::Installer currentInstaller = nullptr;

// What the installer was asked and gave, answered again as the kit's registry does.
std::mutex guard;
std::vector<Interception> answers;
std::vector<const void*> targets;

}  // namespace

bool retryable(InterceptionStatus status) {
  return status == InterceptionStatus::noMemory || status == InterceptionStatus::notWritable ||
         status == InterceptionStatus::threadsNotHeld;
}

const char* describe(InterceptionStatus status) {
  return status == InterceptionStatus::ok ? "intercepted" : "refused by the host stand-in";
}

// The host cannot patch 32-bit code: without an installer nothing is written, which, as the
// kit's own refusal of the moment, is tried again at the next request.
InterceptionStatus installInterception(void* target, void* handler, void** slot) {
  const std::lock_guard<std::mutex> held(guard);
  std::size_t i = 0;
  while (i < targets.size() && targets[i] != target) ++i;
  if (i < targets.size() && answers[i].status == InterceptionStatus::ok) {
    const bool taken = answers[i].handler != handler;
    *slot = taken ? nullptr : answers[i].trampoline;
    return taken ? InterceptionStatus::taken : InterceptionStatus::ok;
  }
  *slot = nullptr;
  if (currentInstaller != nullptr) currentInstaller(target, handler, slot);
  const InterceptionStatus status =
      *slot != nullptr ? InterceptionStatus::ok : InterceptionStatus::notWritable;
  if (i == targets.size()) {
    targets.push_back(target);
    answers.emplace_back();
  }
  answers[i] = {true, status, handler, *slot};
  return status;
}

void installInterceptions(std::span<InterceptionRequest> requests) {
  for (InterceptionRequest& request : requests) {
    void* ignored = nullptr;
    request.status = installInterception(request.target, request.handler,
                                         request.trampoline != nullptr ? request.trampoline : &ignored);
  }
}

Interception interceptionOf(const void* routine) {
  const std::lock_guard<std::mutex> held(guard);
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (targets[i] == routine) return answers[i];
  }
  return {};
}

InterceptionStatus forgetInterceptions(const void* begin, std::size_t size) {
  const auto from = reinterpret_cast<std::uintptr_t>(begin);
  if (size > UINTPTR_MAX - from) return InterceptionStatus::badRange;
  const std::lock_guard<std::mutex> held(guard);
  for (std::size_t i = targets.size(); i-- > 0;) {
    const auto at = reinterpret_cast<std::uintptr_t>(targets[i]);
    if (at < from || at - from >= size) continue;
    targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(i));
    answers.erase(answers.begin() + static_cast<std::ptrdiff_t>(i));
  }
  return InterceptionStatus::ok;
}

// The host's test images are plain memory.
std::size_t readableBytes(const void*, std::size_t size) { return size; }

namespace host {

// Each installer starts a fresh record: a test's images may lie where an earlier test's did.
void setInstaller(Installer installer) {
  const std::lock_guard<std::mutex> held(guard);
  currentInstaller = installer;
  answers.clear();
  targets.clear();
}

}  // namespace host
}  // namespace platform
