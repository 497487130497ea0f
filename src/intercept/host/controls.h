#pragma once
// What the kit's host stand-ins answer, for tests.

namespace intercept::host {

// The next `times` holds of the other threads fail, as when one cannot be suspended.
void failThreadHolds(int times);
// How many times the other threads were held (or tried to be) since start.
long threadHolds();
// visit runs each time the other threads are held, before any jump is written; null: none.
void whileHeld(void (*visit)());
// How many times giveWay was called, by any thread: a test sees a wait begin.
long givenWay();

}  // namespace intercept::host
