#pragma once
// The PNG files the tool writes say which of its commands made them, in a text chunk behind
// the picture's header, so that a later run writes over its own earlier pictures and nothing
// else: a picture of the author's is never lost.
#include <filesystem>
#include <vector>

namespace tool {

// The PNG with "Software: maker" in it, maker being "texlift report", "texlift preview", ...
std::vector<unsigned char> markedPng(std::vector<unsigned char> png, const char* maker);

// True when the file is a PNG that markedPng marked for that maker.
bool markedBy(const std::filesystem::path& path, const char* maker);

}  // namespace tool
