#pragma once
// A ddraw.dll that the game unloads (FreeLibrary to 0) and loads again, between a launcher
// screen and the game or when it switches renderers: the system's notifications of module
// loads and unloads tell the module, where the system has them (Vista and later, and Wine).
// The unload of the ddraw.dll the interceptions were installed on forgets them; the next
// ddraw.dll loaded is installed on as the first was, whatever base it gets.

// From the installation on, once. On Windows XP, which tells no loads, nothing changes: the
// log says that a ddraw.dll loaded again is not intercepted.
void watchDirectDrawReloads();
