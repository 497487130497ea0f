/*
 * Hands the patcher's own count of moved threads to the tests.
 */
#include "intercept/patcher.h"
#include "seams.h"

namespace intercept::detail {

long threadsMoved() { return movedThreads; }

}  // namespace intercept::detail
