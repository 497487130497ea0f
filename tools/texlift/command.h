#pragma once
// The texlift tool's commands. Each adds itself to the tool's command line and gives what
// runs it once its arguments are parsed; that gives the process's exit status: 0 done, 1 not
// found or not sound, 2 bad usage or a file that cannot be read.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace tool {

constexpr int kDone = 0;
constexpr int kNotFound = 1;
constexpr int kUsage = 2;

// One command on the tool's command line, and what runs it once its arguments are parsed.
struct Command {
  CLI::App* line;
  std::function<int()> run;
};

Command addKeyCommand(CLI::App& tool);
Command addCatalogueCommand(CLI::App& tool);
Command addLookupCommand(CLI::App& tool);
Command addCheckCommand(CLI::App& tool);
Command addReportCommand(CLI::App& tool);
Command addConvertCommand(CLI::App& tool);
Command addPreviewCommand(CLI::App& tool);
Command addInstallCommand(CLI::App& tool);
Command addUninstallCommand(CLI::App& tool);
Command addListCommand(CLI::App& tool);

// A command with the help every command shares: a one-line summary for the list of
// commands, and what the command does in full.
CLI::App& addCommand(CLI::App& tool, const char* name, const char* summary, const char* details);

// A required argument of a command, by its place on the line.
CLI::Option* addArgument(CLI::App& command, const char* name, std::string& value,
                         const char* help);

// The whole of a file of at most mostBytes; false with the reason when it cannot be read.
// path is UTF-8, as every path the tool holds.
bool readFile(const std::string& path, std::vector<unsigned char>& bytes, std::string& reason,
              std::uintmax_t mostBytes);

// True when standard error is a console or terminal that a person watches, not a file,
// a pipe or a device.
bool onTerminal();

// A bar on standard error, "LABEL [#####.....] done/total NAME", redrawn in place and ended
// with a new line at the last step; none for a single step.
void showProgress(const char* label, std::size_t done, std::size_t total,
                  const std::string& name = {});

// printf to standard output or error. Every text of the tool is UTF-8: a Windows console is
// handed its characters, as its code page may not hold them; a file or a pipe the bytes.
#if defined(_WIN32)
void say(std::FILE* stream, const char* format, ...) __attribute__((format(gnu_printf, 2, 3)));
#else
void say(std::FILE* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));
#endif

// Writes "texlift: message" on standard error and gives kUsage.
int usageError(const std::string& message);

// A catalogue text made visible byte for byte: \\ \t \r \n, and \xNN below 0x20 or from 0x7F.
std::string escaped(const char* text);

}  // namespace tool
