/*
 * Shows the text through the ANSI message box call.
 */
#include <windows.h>

#include "platform/message_box.h"

namespace platform {

void showMessageBox(const char* text, const char* caption) {
  MessageBoxA(nullptr, text, caption, MB_OK);
}

}  // namespace platform
