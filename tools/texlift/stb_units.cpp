// The stb libraries from Debian, compiled once for the tool: its decoders for the pictures
// other than PNG, and a PNG the module's decoder refuses, for convert, and the resampler.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_resize.h>
