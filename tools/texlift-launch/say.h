#pragma once
// What the launcher tells the player: on its standard streams when it has them (a console,
// a pipe, a file), in a message box when it was started without (from Explorer, a shortcut).
#include <string>

namespace launch {

void tell(const std::string& text);       // help and version, on standard output
void complain(const std::string& text);   // an error, on standard error

}  // namespace launch
