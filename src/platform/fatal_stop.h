#pragma once

// The one way the module ends the process: a box captioned "Error" with the message and one
// OK button, then the runtime's normal exit, which runs the termination handlers once.
// The exit status is EXIT_FAILURE so that whoever started the game does not read success.
[[noreturn]] void fatalStop(const char* message);
