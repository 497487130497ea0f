// texlift: shows pack authors what the module sees.
#include <CLI/CLI.hpp>

#include <cstdio>

#include "command_line.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

int main(int argc, char** argv) {
#if defined(_WIN32)
  // The same bytes as on any other system: no CR put in front of each LF.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  CLI::App app("Shows what the texlift module sees, exactly as it sees it.", "texlift");
  tool::describeTool(app);
  const std::vector<tool::Command> commands = {
      tool::addKeyCommand(app),     tool::addCatalogueCommand(app), tool::addLookupCommand(app),
      tool::addCheckCommand(app),   tool::addReportCommand(app),    tool::addConvertCommand(app),
      tool::addPreviewCommand(app),
  };
  return tool::runCommandLine(app, commands, argc, argv);
}
