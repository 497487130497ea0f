#pragma once

namespace platform {

// A modal box with no owner window and a single OK button; returns once it is closed.
void showMessageBox(const char* text, const char* caption);

}  // namespace platform
