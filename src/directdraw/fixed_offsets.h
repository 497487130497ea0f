/* The ddraw.dll build the module is made for: where its CreateSurface, Lock and Unlock begin,
   from the image's base. Plain numbers, so that C, C++ and the assembler of the fixtures that
   place routines there all read these. */
#pragma once

#define TEXLIFT_CREATE_SURFACE_OFFSET 0x1AE98
#define TEXLIFT_LOCK_OFFSET 0x1628B
#define TEXLIFT_UNLOCK_OFFSET 0x15BE8
