#pragma once
// The fingerprint's step as x86 assembly, in a fixed order:
//   a = h >> 29; a += word; a += h >> 17; h = (h << 3) ^ a.
// Left to itself the i686 compiler adds the two right shifts first, so that the third
// shift, waiting for one of the two shift units, sits on the path from one h to the next:
// 5 cycles a word instead of 4. Operands: %[h], two scratch registers %[a] and %[b], and
// the word as any source operand (memory for the fingerprint, a register for its floor).
#define TEXLIFT_FINGERPRINT_STEP(word) \
  "mov %[h], %[a]\n\t"                 \
  "mov %[h], %[b]\n\t"                 \
  "shr $29, %[a]\n\t"                  \
  "shl $3, %[h]\n\t"                   \
  "shr $17, %[b]\n\t"                  \
  "add " word ", %[a]\n\t"             \
  "add %[b], %[a]\n\t"                 \
  "xor %[a], %[h]\n\t"

// The step over a word of zero, which needs no read: a = h >> 29; a += h >> 17;
// h = (h << 3) ^ a.
#define TEXLIFT_FINGERPRINT_ZERO_STEP \
  "mov %[h], %[a]\n\t"               \
  "mov %[h], %[b]\n\t"               \
  "shr $29, %[a]\n\t"                \
  "shl $3, %[h]\n\t"                 \
  "shr $17, %[b]\n\t"                \
  "add %[b], %[a]\n\t"               \
  "xor %[a], %[h]\n\t"
