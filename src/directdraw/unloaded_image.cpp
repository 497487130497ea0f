#include "directdraw/unloaded_image.h"

#include "directdraw/creation.h"
#include "directdraw/entries.h"
#include "directdraw/method_tables.h"

namespace directdraw {

platform::InterceptionStatus forgetImage(const ImageRange& image) {
  forgetCreation(image);
  forgetTables(image);
  forgetRoutines(image);
  return platform::forgetInterceptions(image.base, image.size);
}

}  // namespace directdraw
