#include "directdraw/unloaded_image.h"

#include "directdraw/creation.h"
#include "directdraw/entries.h"
#include "directdraw/method_tables.h"

namespace directdraw {

intercept::Status forgetImage(const ImageRange& image) {
  forgetCreation(image);
  forgetTables(image);
  forgetRoutines(image);
  return intercept::forget(image.base, image.size);
}

}  // namespace directdraw
