// One routine intercepted as a method, for the tests of the entries: true when the kit says
// it is intercepted now.
#include "seams.h"

#include "directdraw/entries.h"
#include "intercept/intercept.h"

namespace directdraw {

bool intercept(Method method, void* routine) {
  const Wanted wanted{method, routine};
  interceptAll(std::span(&wanted, 1));
  const intercept::Interception known =
      routine != nullptr ? intercept::find(routine) : intercept::Interception{};
  return known.known && known.status == intercept::Status::ok;
}

}  // namespace directdraw
