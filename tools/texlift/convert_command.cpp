// texlift convert: pictures into the module's textures, never at the cost of a file the
// author has.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>

#include "command.h"
#include "game_format.h"
#include "paths.h"
#include "picture.h"
#include "replace/texture_constants.h"
#include "texture_layout.h"
#include "workers.h"

namespace tool {
namespace {

namespace fs = std::filesystem;

constexpr const char* kConvertHelp =
    "texlift convert IN OUT.bmp [--format 555|565] [--dither] [--force]\n"
    "texlift convert INDIR OUTDIR [--format 555|565] [--dither] [--force]\n"
    "\n"
    "Makes a replacement texture the module can load: the picture IN (PNG, JPEG, TGA, BMP\n"
    "or GIF, any size up to 8192x8192) scaled to 1024x1024, packed into 16-bit pixels\n"
    "and written in the module's own layout, the picture's top row first. The pixels are\n"
    "in the format --format gives (555, or 565 for games whose surfaces are 5-6-5); without\n"
    "it, in the format of the game's dumps in the pack OUT lies in (the nearest folder up\n"
    "that holds config.cfg or dump), and it says so. A texture file of the module's own (a\n"
    "dump, say) is read the way the module reads it, in the format its header's masks\n"
    "declare (5-6-5, or 5-5-5 with or without its alpha bit), and written in that format\n"
    "unless one of those says otherwise; anything else in 555. OUT must end in .bmp.\n"
    "--dither spreads the rounding to 16 bits over neighbouring pixels. It warns when the\n"
    "picture's transparency is dropped or its aspect ratio changes.\n"
    "\n"
    "With two folders, every picture in INDIR becomes OUTDIR/NAME.bmp; other files and\n"
    "folders inside INDIR are named and left alone.\n"
    "\n"
    "Nothing is lost: convert never writes over its own input, nor over a file that\n"
    "texlift convert did not make (a dump, a picture of yours) unless --force is given;\n"
    "in folder mode two pictures that would make one file are an error, and every such\n"
    "problem is found before anything is written. A failed file leaves no file behind.\n";

struct ConvertOptions {
  std::string in;
  std::string out;
  std::optional<PixelFormat> format;
  std::optional<PixelFormat> gameFormat;  // without --format: the one the pack's dumps show
  bool dither = false;
  bool force = false;
};

struct Job {
  fs::path in;
  fs::path out;
};

std::string shown(const fs::path& path) { return "'" + textOf(path) + "'"; }

// Windows finds a.BMP when asked for A.bmp: names that differ by case are one file there.
fs::path::string_type folded(const fs::path& path) {
  fs::path::string_type name = path.native();
  for (auto& c : name) c = static_cast<fs::path::value_type>(std::towlower(static_cast<wint_t>(c)));
  return name;
}

bool isPictureFile(const fs::path& path) {
  const fs::path::string_type extension = folded(path.extension());
  for (const char* known : {".png", ".jpg", ".jpeg", ".tga", ".bmp", ".gif"}) {
    if (extension == fs::path(known).native()) return true;
  }
  return false;
}

bool madeByConvert(const fs::path& path) {
  std::error_code failure;
  if (!fs::is_regular_file(path, failure) || fs::file_size(path, failure) != kTextureFileBytes) {
    return false;
  }
  unsigned char header[kTexturePixelOffset];
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
  return checkTextureHeader(header, sizeof header).fault == TextureHeaderFault::none &&
         originOf(header) == TextureOrigin::convert;
}

// Why writing job.out would lose something, or empty when it would not.
std::string overwriteProblem(const Job& job, bool force) {
  std::error_code failure;
  if (!fs::exists(job.out, failure)) return {};
  if (fs::equivalent(job.in, job.out, failure)) {
    return shown(job.out) + " is the input itself; name another file";
  }
  if (fs::is_directory(job.out, failure)) return shown(job.out) + " is a folder";
  if (force || madeByConvert(job.out)) return {};
  return shown(job.out) + " exists and was not made by texlift convert; --force writes over it";
}

void warn(const fs::path& in, const std::string& message) {
  say(stderr, "texlift: warning: %s: %s\n", textOf(in).c_str(), message.c_str());
}

// What convertOne warns of, as it comes.
using Warn = std::function<void(const std::string& message)>;

bool convertOne(const Job& job, const ConvertOptions& options, std::string& reason,
                const Warn& warned) {
  Picture picture;
  if (!loadPicture(job.in, options.format, picture, reason)) return false;
  if (picture.transparent) warned("its transparency is dropped: textures hold no alpha");
  if (picture.width != picture.height) {
    warned(std::to_string(picture.width) + "x" + std::to_string(picture.height) +
           " is stretched to 1024x1024: the aspect ratio changes");
  }
  const PixelFormat format = options.format.value_or(
      options.gameFormat.value_or(picture.storedAs.value_or(PixelFormat::x555)));
  const Picture texture = scaled(std::move(picture), kTextureSide, kTextureSide);
  std::vector<unsigned char> file = textureFile(format);
  packPixels(texture, format, options.dither, file.data() + kTexturePixelOffset, kTexturePitch);
  if (!writeWhole(job.out, file, reason)) {
    reason = "cannot write " + shown(job.out) + ": " + reason;
    return false;
  }
  return true;
}

// Every picture of the folder with its file to be, and what is left alone, named.
bool planFolder(const fs::path& in, const fs::path& out, std::vector<Job>& jobs,
                std::vector<std::string>& problems) {
  std::error_code failure;
  std::vector<fs::path> entries;
  // Joined as the folder is written: Windows' own join would put a backslash behind a slash.
  for (const fs::directory_entry& entry : fs::directory_iterator(in, failure)) {
    entries.push_back(pathOf(joined(textOf(in), textOf(entry.path().filename()))));
  }
  if (failure) {
    problems.push_back("cannot read " + shown(in) + ": " + failure.message());
    return false;
  }
  std::sort(entries.begin(), entries.end());
  std::map<fs::path::string_type, fs::path> made;  // folded target name -> its picture
  for (const fs::path& entry : entries) {
    if (fs::is_directory(entry, failure)) {
      say(stderr, "texlift: %s: skipped: a folder (convert does not go into folders)\n",
          textOf(entry).c_str());
    } else if (!fs::is_regular_file(entry, failure) || !isPictureFile(entry)) {
      say(stderr, "texlift: %s: skipped: not a PNG, JPEG, TGA, BMP or GIF picture\n",
          textOf(entry).c_str());
    } else {
      const fs::path target = pathOf(joined(textOf(out), textOf(entry.stem()) + ".bmp"));
      const auto [first, isNew] = made.emplace(folded(target.filename()), entry);
      if (!isNew) {
        problems.push_back(shown(first->second) + " and " + shown(entry) +
                           " would both become " + shown(target));
      }
      jobs.push_back({entry, target});
    }
  }
  return true;
}

int convertFolder(const fs::path& in, const fs::path& out, const ConvertOptions& options) {
  std::vector<Job> jobs;
  std::vector<std::string> problems;
  planFolder(in, out, jobs, problems);
  for (const Job& job : jobs) {
    const std::string problem = overwriteProblem(job, options.force);
    if (!problem.empty()) problems.push_back(problem);
  }
  if (!problems.empty()) {
    for (const std::string& problem : problems) {
      say(stderr, "texlift: %s\n", problem.c_str());
    }
    say(stdout, "nothing converted\n");
    return kUsage;
  }
  std::error_code failure;
  fs::create_directories(out, failure);
  if (failure) return usageError("cannot make " + shown(out) + ": " + failure.message());
  const bool terminal = onTerminal();
  int failed = 0;
  // On every core, each picture's words said in the folder's order.
  struct Converted {
    bool done = false;
    std::string reason;
    std::vector<std::string> warnings;
  };
  std::vector<Converted> converted(jobs.size());
  MemoryShare memory(kPicturesAtOnceBytes);
  const auto convertAt = [&](std::size_t i) {
    const MemoryHold hold(memory, memoryToConvert(jobs[i].in));
    Converted& result = converted[i];
    result.done = convertOne(jobs[i], options, result.reason, [&result](const std::string& message) {
      result.warnings.push_back(message);
    });
  };
  const auto sayWhatWasDone = [&](std::size_t i) {
    for (const std::string& message : converted[i].warnings) warn(jobs[i].in, message);
    if (!converted[i].done) {
      if (terminal) say(stderr, "\n");
      say(stderr, "texlift: %s: %s\n", textOf(jobs[i].in).c_str(), converted[i].reason.c_str());
      ++failed;
    }
    if (terminal) showProgress("converting", i + 1, jobs.size(), textOf(jobs[i].in.filename()));
    converted[i] = {};
    return true;
  };
  inParallel(jobs.size(), convertAt, sayWhatWasDone);
  say(stdout, "%zu converted, %d failed\n", jobs.size() - failed, failed);
  return failed == 0 ? kDone : kUsage;
}

// The format of the game's surfaces, said, where the dumps of the pack written into show one.
std::optional<PixelFormat> formatOfTheGame(const std::string& out) {
  const GameFormats formats = formatsOfPackAround(out);
  if (formats.all) {
    const PixelFormat other =
        *formats.all == PixelFormat::r565 ? PixelFormat::x555 : PixelFormat::r565;
    say(stderr,
        "texlift: written as %s, the format of the game's dumps in %s (--format %s writes %s)\n",
        formatName(*formats.all), formats.dumpFolder.c_str(),
        other == PixelFormat::r565 ? "565" : "555", formatName(other));
  } else if (formats.mixed) {
    say(stderr,
        "texlift: warning: the game's dumps in %s are of 5-5-5 and of 5-6-5 surfaces: "
        "--format tells which one a picture is for\n",
        formats.dumpFolder.c_str());
  }
  return formats.all;
}

int convert(ConvertOptions options) {
  if (!options.format) options.gameFormat = formatOfTheGame(options.out);
  std::error_code failure;
  const fs::path in = pathOf(options.in);
  if (fs::is_directory(in, failure)) return convertFolder(in, pathOf(options.out), options);
  Job job{in, pathOf(options.out)};
  // Into a folder, as a copy goes: the picture's own name.
  if (fs::is_directory(job.out, failure)) {
    job.out = pathOf(joined(options.out, textOf(job.in.stem()) + ".bmp"));
  } else if (folded(job.out.extension()) != fs::path(".bmp").native()) {
    // The file is a BMP whatever it is called; under another name nothing shows it as one.
    return usageError(shown(job.out) + ": convert writes a BMP; give a name ending in .bmp");
  }
  const std::string problem = overwriteProblem(job, options.force);
  if (!problem.empty()) return usageError(problem + "; nothing written");
  std::string reason;
  const auto warnNow = [&job](const std::string& message) { warn(job.in, message); };
  if (!convertOne(job, options, reason, warnNow)) {
    return usageError(options.in + ": " + reason);
  }
  return kDone;
}

}  // namespace

Command addConvertCommand(CLI::App& tool) {
  CLI::App& line = addCommand(tool, "convert",
                              "a picture as a replacement texture (or folder to folder)",
                              kConvertHelp);
  auto options = std::make_shared<ConvertOptions>();
  addArgument(line, "IN", options->in, "a picture, or a folder of them");
  addArgument(line, "OUT", options->out, "the texture file, or the folder for them");
  addFormatOption(line, options->format);
  line.add_flag("--dither", options->dither, "spread the rounding to 16 bits over neighbours");
  line.add_flag("--force", options->force, "write over files texlift convert did not make");
  return {&line, [options] { return convert(*options); }};
}

}  // namespace tool
