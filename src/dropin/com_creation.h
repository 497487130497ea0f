#pragma once

namespace dropin {

// Leads the game's import of ole32's CoCreateInstance through the drop-in. Only the game's
// import table is written: nothing is loaded, so it is safe under the loader lock.
void leadComCreationThroughDropIn();

}  // namespace dropin
