// texlift: shows pack authors what the module sees.
#include <cstdio>
#include <cstring>

#include "command.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

namespace {

constexpr const char* kHelp =
    "usage: texlift COMMAND [ARGUMENTS]\n"
    "\n"
    "Shows what the texlift module sees, exactly as it sees it.\n"
    "\n"
    "commands:\n"
    "  key FILE [--count N]   the key text of the fingerprint over FILE's first N bytes\n"
    "  catalogue FILE         every entry the module holds from a catalogue, in order\n"
    "  lookup FILE KEY        the file name the module uses for KEY\n"
    "  key --image IN         the key of the game's 256x256 texture IN\n"
    "  check [DIR]            what in a pack will not work, before the game finds out\n"
    "  convert IN OUT.bmp     a picture as a replacement texture (or folder to folder)\n"
    "  preview IN.bmp OUT.png a replacement texture shown upright\n"
    "\n"
    "texlift COMMAND --help tells more. Exit status: 0 done, 1 not found, 2 bad usage or\n"
    "a file that cannot be read.\n";

struct Command {
  const char* name;
  int (*run)(const tool::Arguments&);
};

constexpr Command kCommands[] = {
    {"key", tool::keyCommand},
    {"catalogue", tool::catalogueCommand},
    {"lookup", tool::lookupCommand},
    {"check", tool::checkCommand},
    {"convert", tool::convertCommand},
    {"preview", tool::previewCommand},
};

}  // namespace

int main(int argc, char** argv) {
#if defined(_WIN32)
  // The same bytes as on any other system: no CR put in front of each LF.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  if (argc < 2) return tool::usageError("no command given; texlift --help lists them");
  const tool::Arguments arguments(argv + 2, argv + argc);
  if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
    std::fputs(kHelp, stdout);
    return tool::kDone;
  }
  for (const Command& command : kCommands) {
    if (std::strcmp(argv[1], command.name) == 0) return command.run(arguments);
  }
  return tool::usageError(std::string("unknown command '") + argv[1] + "'; texlift --help lists them");
}
