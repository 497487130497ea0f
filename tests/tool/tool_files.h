#pragma once
// Files the tool tests hand to texlift: pictures as other programs write them, texture files
// as the module and texlift convert write them, and texlift run in a scratch folder.
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch.h"

namespace tool_testing {

using Pixels = std::vector<unsigned char>;

// A 24-bit BMP (bottom row first, as other programs write them) of 16-bit 1-5-5-5 pixels,
// each channel expanded to 8 bits, so that packing it again gives the same pixels.
std::string bmpOf(const Pixels& pixels, int width, int height, int pitch);

// An uncompressed 32-bit TGA of one colour, its alpha as given.
std::string tgaOf(int width, int height, unsigned char alpha);

// A PNG that claims the size in its header; its pixels are not there.
std::string pngClaiming(int width, int height);

// The width and height in a PNG's header.
std::pair<int, int> pngSize(const std::string& png);

// 1024x1024 pixels that differ from row to row and column to column, top bit clear.
Pixels texturePixels();

// The texture file texlift convert writes: the module's layout, its masks, convert's mark.
std::string convertedFileBytes(const Pixels& pixels, bool r565 = false);

// A dump as the dump build writes it, of a 5-5-5 surface or of a 5-6-5 one.
std::string dumpFileBytes(const Pixels& pixels, bool r565 = false);

// A zip archive of the files given, by their names inside it ('/'-separated), each deflated
// or stored as it stands.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& files, bool deflated);

// A name inside a folder written without a separator, as the tool prints it: joined with
// the system's own separator, a backslash on Windows.
std::string inFolder(const std::string& folder, const std::string& name);

testing_support::ChildResult texlift(const testing_support::ScratchFolder& folder,
                                     const std::vector<std::string>& arguments);

// texlift run in the folder with arguments in UTF-8, as the tool holds them: on Windows they
// reach it as UTF-16, as a Command Prompt hands them over, whatever the ANSI code page.
testing_support::ChildResult texliftUnicode(const testing_support::ScratchFolder& folder,
                                            const std::vector<std::string>& arguments);

// texlift run in the folder with its standard output and error on a terminal (a console on
// Windows), as a person sees it; gives what the terminal showed, its lines ended by LF on
// Windows.
std::string texliftOnTerminal(const testing_support::ScratchFolder& folder,
                              const std::vector<std::string>& arguments);

}  // namespace tool_testing
