#pragma once
// A replacement texture file that the module cannot load, said in plain words: what the file
// is (a PNG picture under a .bmp name, a bitmap of 256x256 at 24 bits, 20 bytes long, ...),
// what the game needs instead, and how to make it. The log line before the fatal stop and
// the pack author's tool say the same of a file, so this is written for both: no allocation,
// safe in the stop path.
#include <cstddef>

// What the game needs, as the module's reader takes it.
constexpr const char* kTextureFormNeeded =
    "the game needs a 1024x1024 bitmap at 16 bits in bit fields, as texlift convert writes it";

// Writes into text (size bytes, always ended) what the file is and why the game stops on it,
// from its first bytes (bytes of them, up to 70 looked at) and its name:
//   "a PNG picture of 256x256 under a .bmp name; the game needs ...; texlift convert makes
//    one of it"
// Meant for a file whose header the reader refuses.
void describeWrongTexture(const char* name, const unsigned char* header, std::size_t bytes,
                          char* text, std::size_t size) noexcept;
