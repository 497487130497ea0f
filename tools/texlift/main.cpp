// texlift: shows pack authors what the module sees.
#include <CLI/CLI.hpp>

#include <cstdio>

#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "paths.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

int run(int argc, char** argv) {
  CLI::App app("Shows what the texlift module sees, exactly as it sees it.", "texlift");
  tool::describeTool(app);
  const std::vector<tool::Command> commands = {
      tool::addKeyCommand(app),     tool::addCatalogueCommand(app), tool::addLookupCommand(app),
      tool::addCheckCommand(app),   tool::addReportCommand(app),    tool::addConvertCommand(app),
      tool::addPreviewCommand(app),   tool::addInstallCommand(app),   tool::addUninstallCommand(app),
      tool::addListCommand(app),
  };
  return tool::runCommandLine(app, commands, argc, argv);
}

}  // namespace

#if defined(_WIN32)
// The command line as Windows holds it, in UTF-16: the narrow one has lost every character
// outside the ANSI code page. The tool holds it in UTF-8, as every path.
int wmain(int argc, wchar_t** wideArguments) {
  // The same bytes as on any other system: no CR put in front of each LF.
  _setmode(_fileno(stdout), _O_BINARY);
  std::vector<std::string> texts;
  for (int i = 0; i < argc; ++i) texts.push_back(tool::textOf(std::filesystem::path(wideArguments[i])));
  std::vector<char*> arguments;
  for (std::string& text : texts) arguments.push_back(text.data());
  arguments.push_back(nullptr);
  return run(argc, arguments.data());
}
#else
int main(int argc, char** argv) { return run(argc, argv); }
#endif
