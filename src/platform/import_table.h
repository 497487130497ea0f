/* The import table of a 32-bit PE image as the loader laid it out in memory: the one walk
   over it that the module, the drop-in and the fixtures share. Plain C with nothing of a
   runtime, so that the drop-in and the C fixtures, which have none, include it as the
   module does; the image's own offsets are read byte by byte, on any host. */
#pragma once
#include <stddef.h>
#include <stdint.h>

/* Whether bytes at an address may be read; null where the image is known to be whole. */
typedef int (*TexliftReadable)(const void* at, size_t bytes);
/* Told each slot found; a non-zero answer ends the walk. */
typedef int (*TexliftImportFound)(void* context, void** slot);

static inline uint32_t texliftImageRead32(const unsigned char* at) {
  return (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
}

/* True when the image holds text, ended by its zero, at offset at; case folded in ASCII when
   anyCase. */
static inline int texliftImageTextIs(const unsigned char* base, uint32_t imageSize, uint32_t at,
                                     const char* text, int anyCase, TexliftReadable readable) {
  size_t length = 0;
  size_t i;
  while (text[length] != '\0') ++length;
  if (at == 0 || at >= imageSize || imageSize - at <= length) return 0;
  if (readable != NULL && !readable(base + at, length + 1)) return 0;
  for (i = 0; i <= length; ++i) {
    unsigned char c = base[at + i];
    unsigned char w = (unsigned char)text[i];
    if (anyCase) {
      if (c >= 'A' && c <= 'Z') c = (unsigned char)(c - 'A' + 'a');
      if (w >= 'A' && w <= 'Z') w = (unsigned char)(w - 'A' + 'a');
    }
    if (c != w) return 0;
  }
  return 1;
}

/* Tells found of each slot where the image at base binds an import from the DLL named dll
   (in any case): those of the routine called name, or, when name is null, those that hold
   bound now, however they were imported. A routine imported by ordinal only, or from a
   DLL whose entry has no table of names, has no name to be found by. Headers or tables that
   make no sense, or cannot be read, end the walk. */
static inline void texliftEachImport(const void* image, const char* dll, const char* name,
                                     const void* bound, TexliftReadable readable,
                                     TexliftImportFound found, void* context) {
  enum {
    kNewHeaderAt = 0x3C,       /* DOS header: where the PE header starts */
    kOptionalAt = 24,          /* PE header: the optional header */
    kOptionalSizeAt = 20,      /* PE header: SizeOfOptionalHeader */
    kImageSizeAt = 56,         /* optional header: SizeOfImage */
    kImportDirectoryAt = 104,  /* optional header: DataDirectory[1] */
    kDescriptorBytes = 20,
    kNameTableAt = 0,          /* import descriptor: OriginalFirstThunk */
    kDllNameAt = 12,           /* import descriptor: Name */
    kBoundTableAt = 16         /* import descriptor: FirstThunk */
  };
  const uint32_t kFarthestHeader = 0x1000; /* a PE header lies in the first page */
  const unsigned char* base = (const unsigned char*)image;
  const unsigned char* optional;
  uint32_t pe, imageSize, importsAt, importsSize, d;
  if (base == NULL || (readable != NULL && !readable(base, kNewHeaderAt + 4)) ||
      base[0] != 'M' || base[1] != 'Z') {
    return;
  }
  pe = texliftImageRead32(base + kNewHeaderAt);
  if (pe > kFarthestHeader || (readable != NULL && !readable(base + pe, kOptionalAt)) ||
      base[pe] != 'P' || base[pe + 1] != 'E' || base[pe + 2] != 0 || base[pe + 3] != 0) {
    return;
  }
  optional = base + pe + kOptionalAt;
  if ((uint32_t)(base[pe + kOptionalSizeAt] | base[pe + kOptionalSizeAt + 1] << 8) <
          kImportDirectoryAt + 8 ||
      (readable != NULL && !readable(optional, kImportDirectoryAt + 8)) ||
      optional[0] != 0x0B || optional[1] != 0x01) { /* PE32 */
    return;
  }
  imageSize = texliftImageRead32(optional + kImageSizeAt);
  importsAt = texliftImageRead32(optional + kImportDirectoryAt);
  importsSize = texliftImageRead32(optional + kImportDirectoryAt + 4);
  if (imageSize < 8 || importsAt == 0 || importsAt >= imageSize ||
      importsSize > imageSize - importsAt) {
    return;
  }
  for (d = 0; d < importsSize / kDescriptorBytes; ++d) {
    const unsigned char* descriptor = base + importsAt + d * kDescriptorBytes;
    uint32_t names, slots, i;
    if (readable != NULL && !readable(descriptor, kDescriptorBytes)) return;
    names = texliftImageRead32(descriptor + kNameTableAt);
    slots = texliftImageRead32(descriptor + kBoundTableAt);
    if (names == 0 && slots == 0) return; /* the list's end */
    if (!texliftImageTextIs(base, imageSize, texliftImageRead32(descriptor + kDllNameAt), dll,
                            1, readable) ||
        (name != NULL && names == 0)) {
      continue;
    }
    for (i = 0;; ++i) {
      const uint32_t slotAt = slots + 4 * i;
      const uint32_t nameAt = names + 4 * i;
      uint32_t entry;
      if (slotAt >= imageSize - 4 || (readable != NULL && !readable(base + slotAt, 4))) break;
      if (name == NULL) {
        /* A 32-bit image's slots hold 32 bits, on any host. */
        const uint32_t held = texliftImageRead32(base + slotAt);
        if (held == 0) break;
        if (held == (uint32_t)(uintptr_t)bound && found(context, (void**)(base + slotAt))) return;
        continue;
      }
      if (nameAt >= imageSize - 4 || (readable != NULL && !readable(base + nameAt, 4))) break;
      entry = texliftImageRead32(base + nameAt);
      if (entry == 0) break;
      /* Past the two bytes of its hint, the routine's name. An import by ordinal, its top bit
         set, never lies inside an image. */
      if (entry < imageSize - 2 &&
          texliftImageTextIs(base, imageSize, entry + 2, name, 0, readable) &&
          found(context, (void**)(base + slotAt))) {
        return;
      }
    }
  }
}
