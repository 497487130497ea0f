/*
 * Ends through std::exit once the box returns, so statics already built are destroyed but no
 * caller's locals are unwound.
 */
#include "platform/fatal_stop.h"

#include <cstdlib>

#include "platform/message_box.h"

void fatalStop(const char* message) {
  platform::showMessageBox(message, "Error");
  std::exit(EXIT_FAILURE);
}
