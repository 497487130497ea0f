#pragma once
// The pack tool's floors, written apart from the tool: each the work on one picture or file
// that any correct tool must do, done the fastest way known (the system's own calls for the
// files, the build's fastest deflate library), and a plain way to spread such work over the
// cores.
#include <cstddef>
#include <functional>
#include <string>

// The cores of the machine.
unsigned floorCores();

// job(0) .. job(count - 1) on `threads` threads at once, each taking the next job not yet
// taken; returns when all are done.
void onThreads(unsigned threads, std::size_t count, const std::function<void(std::size_t)>& job);

// convert of one 8-bit RGB 1024x1024 PNG file (one or more IDAT chunks, any row filters):
// the file read, its stream inflated, the rows unfiltered, every pixel packed to 1-5-5-5 by
// a table and the module's 70-byte header and 2 MiB of pixels written to texture. False
// when the file is not such a PNG.
bool convertFloor(const std::string& png, const std::string& texture);

// report's picture of one module texture file: the 256x256 corner (the bytes up to its last
// row read) or the whole texture averaged 4x4 (all of it read) as 8-bit RGB, each row
// filtered by its left neighbour, deflated at the fastest level, and written as a PNG.
bool reportFloor(const std::string& texture, bool corner, const std::string& png);

// check's look at one file: opened, its first 70 bytes read, its size taken, closed.
bool checkFloor(const std::string& file);

// The names in a folder, as check lists the pack's folder once to see how the disk spells
// each file's name: Windows opens a name whatever its case, so only a listing tells it
// (where the disk tells names apart, a name that opens as written needs none). How many
// there are; 0 elsewhere than on Windows.
std::size_t listingFloor(const std::string& folder);
