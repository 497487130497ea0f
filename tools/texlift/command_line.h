#pragma once
// The tool's command line: one layout of help for the tool and every command, --version,
// and every error in the arguments a usage error that says what was wrong.
#include <vector>

#include "command.h"

namespace tool {

// The tool's own options and help; call before the commands are added, which inherit them.
void describeTool(CLI::App& tool);

// Parses the command line and runs the command it names; gives the exit status.
int runCommandLine(CLI::App& tool, const std::vector<Command>& commands, int argc, char** argv);

}  // namespace tool
