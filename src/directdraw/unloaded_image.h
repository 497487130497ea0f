#pragma once
// A ddraw.dll that the game has unloaded: everything learned and intercepted in it is
// forgotten, so that the next one, at the same base or another, is intercepted afresh
// through the same road as the first.
#include "directdraw/image.h"
#include "intercept/intercept.h"

namespace directdraw {

// The kit's records of the image's routines, the entries they held, the method tables
// learned there and the creation functions intercepted there. Reads nothing of the image,
// which may be gone already; patches nothing, so that it may run under the loader lock. The
// kit's answer.
intercept::Status forgetImage(const ImageRange& image);

}  // namespace directdraw
