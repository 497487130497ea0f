#pragma once
// For a process that plays several sessions, as the tests do: the next event starts a new
// session, in the then-current directory. Its own file of the library, so that a module,
// which never calls it, holds none of it.
void restartLog() noexcept;
