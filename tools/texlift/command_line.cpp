#include "command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <new>

namespace tool {
namespace {

// The usage line first, as on every other command line tool, then what the command does.
class HelpLayout : public CLI::Formatter {
 public:
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override {
    if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
    return make_usage(app, name) + "\n" + make_description(app) + make_positionals(app) +
           make_groups(app, mode) + make_subcommands(app, mode) + "\n" + make_footer(app);
  }
};

bool startsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

void describeTool(CLI::App& tool) {
  auto layout = std::make_shared<HelpLayout>();
  layout->label("Usage", "usage");
  layout->label("Positionals", "arguments");
  layout->label("SUBCOMMAND", "COMMAND");
  layout->column_width(24);
  tool.formatter(layout);
  // The same arguments mean the same on every system: "/x" is a path, never an option.
  tool.allow_windows_style_options(false);
  tool.option_defaults()->group("options");
  tool.set_help_flag("-h,--help", "show this help and exit");
  tool.set_version_flag("--version", "texlift " TEXLIFT_VERSION, "show texlift's version and exit");
  tool.require_subcommand(0, 1);
  tool.footer(
      "texlift COMMAND --help tells more. Exit status: 0 done, 1 not found or not sound,\n"
      "2 bad usage or a file that cannot be read.\n"
      "report, convert of a folder and check work on every core; TEXLIFT_THREADS=N in the\n"
      "environment sets how many threads they use.");
}

CLI::App& addCommand(CLI::App& tool, const char* name, const char* summary, const char* details) {
  CLI::App* command = tool.add_subcommand(name, summary);
  command->group("commands");
  command->footer(details);
  command->set_help_flag("-h,--help", "show this help and exit");
  return *command;
}

CLI::Option* addArgument(CLI::App& command, const char* name, std::string& value,
                         const char* help) {
  return command.add_option(name, value, help)->type_name("")->required();
}

int runCommandLine(CLI::App& tool, const std::vector<Command>& commands, int argc, char** argv) {
  if (argc < 2) return usageError("no command given; texlift --help lists them");
  const auto named = [&](const Command& command) { return command.line->check_name(argv[1]); };
  if (!startsWith(argv[1], "-") && std::none_of(commands.begin(), commands.end(), named)) {
    return usageError(std::string("unknown command '") + argv[1] + "'; texlift --help lists them");
  }
  try {
    tool.parse(argc, argv);
  } catch (const CLI::CallForHelp& asked) {
    return tool.exit(asked);
  } catch (const CLI::CallForAllHelp& asked) {
    return tool.exit(asked);
  } catch (const CLI::CallForVersion& asked) {
    return tool.exit(asked);
  } catch (const CLI::ParseError& error) {
    for (const Command& command : commands) {
      if (!command.line->parsed()) continue;
      // A mistyped option is what went wrong, not the argument that seems missing for it,
      // nor the arguments its value pushed out of their places.
      std::vector<std::string> unknown = command.line->remaining();
      std::vector<std::string> options;
      for (const std::string& argument : unknown) {
        if (startsWith(argument.c_str(), "-")) options.push_back(argument);
      }
      if (!options.empty()) unknown = options;
      const std::string message =
          unknown.empty() ? error.what() : CLI::ExtrasError(unknown).what();
      return usageError(command.line->get_name() + ": " + message + " (texlift " +
                        command.line->get_name() + " --help tells more)");
    }
    return usageError(std::string(error.what()) + " (texlift --help tells more)");
  }
  for (const Command& command : commands) {
    if (!command.line->parsed()) continue;
    try {
      return command.run();
    } catch (const std::bad_alloc&) {
      return usageError(command.line->get_name() + ": not enough memory");
    }
  }
  return usageError("no command given; texlift --help lists them");
}

}  // namespace tool
