// One routine intercepted as a method, for the tests of the entries: true when the kit says
// it is intercepted now.
#include "seams.h"

#include "directdraw/entries.h"
#include "platform/interception.h"

namespace directdraw {

bool intercept(Method method, void* routine) {
  const Wanted wanted{method, routine};
  interceptAll(std::span(&wanted, 1));
  const platform::Interception known =
      routine != nullptr ? platform::interceptionOf(routine) : platform::Interception{};
  return known.known && known.status == platform::InterceptionStatus::ok;
}

}  // namespace directdraw
