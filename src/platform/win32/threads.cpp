#include <windows.h>

#include "platform/threads.h"

namespace platform {
namespace {

// Explicit TLS: a module loaded after the process started gets no implicit TLS on older
// Windows. Allocated while the module is attached, before any interception exists.
const DWORD flagSlot = TlsAlloc();

}  // namespace

void yieldThread() noexcept { Sleep(0); }

bool threadFlag() noexcept {
  return flagSlot != TLS_OUT_OF_INDEXES && TlsGetValue(flagSlot) != nullptr;
}

void setThreadFlag(bool value) noexcept {
  if (flagSlot != TLS_OUT_OF_INDEXES) TlsSetValue(flagSlot, value ? reinterpret_cast<void*>(1) : nullptr);
}

}  // namespace platform
