#pragma once
// The texlift tool's commands. Each takes its own arguments (the command name left out) and
// gives the process's exit status: 0 done, 1 not found or not sound, 2 bad usage or a file
// that cannot be read.
#include <string>

#include "replace/texture_file.h"
#include <vector>

namespace tool {

using Arguments = std::vector<std::string>;

constexpr int kDone = 0;
constexpr int kNotFound = 1;
constexpr int kUsage = 2;

int keyCommand(const Arguments& arguments);
int catalogueCommand(const Arguments& arguments);
int lookupCommand(const Arguments& arguments);
int checkCommand(const Arguments& arguments);
int convertCommand(const Arguments& arguments);
int previewCommand(const Arguments& arguments);

// The whole of a file; false with the reason when it cannot be read.
bool readFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& reason);

// Writes "texlift: message" on standard error and gives kUsage.
int usageError(const std::string& message);

// True when the arguments ask for help.
bool wantsHelp(const Arguments& arguments);

// A catalogue text made visible byte for byte: \\ \t \r \n, and \xNN below 0x20 or from 0x7F.
std::string escaped(const char* text);

// The header field that ends the game, with its value, as a pack author reads it.
std::string describeHeaderFault(const TextureHeaderCheck& check);

}  // namespace tool
