// The pack tool's commands, run in this process as the command line runs them, each against
// its floor: the work any tool must do for each picture or file, done the fastest way known,
// on as many threads. report of a pack whose entries each have their file and the game's
// dump; convert of a folder of 1024x1024 PNG pictures; check of a pack of 20,000 entries.
// Each on one thread and on every core (TEXLIFT_THREADS tells the tool how many).
#include <benchmark/benchmark.h>

#include <CLI/CLI.hpp>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <type_traits>
#include <vector>

#include "command.h"
#include "command_line.h"
#include "floors.h"
#include "replace/texture_file.h"
#include "tool_floors.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;

constexpr int kSide = 1024;
constexpr std::size_t kPixelBytes = 2u << 20;
constexpr int kReportEntries = 100;
constexpr int kConvertPictures = 64;
constexpr int kCheckEntries = 20000;

// A picture as a painter's might be: gradients, shapes and a little grain, 8-bit RGB.
std::vector<unsigned char> paintedRgb(int number) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(kSide) * kSide * 3);
  std::uint32_t grain = 0x9E3779B9u * static_cast<std::uint32_t>(number + 1);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      grain = grain * 1664525u + 1013904223u;
      const int noise = static_cast<int>(grain >> 29) - 4;
      const int band = ((x / (16 + number % 7)) ^ (y / (24 + number % 5))) & 1;
      const int values[3] = {(x + number * 37) / 4 % 256, (y * 3 + number * 11) / 8 % 256,
                             band * 120 + (x + y) / 16 % 100};
      for (int c = 0; c < 3; ++c) {
        rgb[(static_cast<std::size_t>(y) * kSide + x) * 3 + c] =
            static_cast<unsigned char>(std::clamp(values[c] + noise, 0, 255));
      }
    }
  }
  return rgb;
}

// A PNG as image editors write them: a filter chosen for each row (here by turns, all five),
// deflated by zlib at its default level.
std::vector<unsigned char> editorsPng(const std::vector<unsigned char>& rgb) {
  constexpr std::size_t kRow = kSide * 3;
  std::vector<unsigned char> rows(kSide * (kRow + 1));
  for (int y = 0; y < kSide; ++y) {
    const unsigned char* in = &rgb[y * kRow];
    const unsigned char* up = y > 0 ? in - kRow : nullptr;
    unsigned char* out = &rows[y * (kRow + 1)];
    out[0] = static_cast<unsigned char>(y % 5);
    for (std::size_t i = 0; i < kRow; ++i) {
      const int a = i >= 3 ? in[i - 3] : 0, b = up ? up[i] : 0, c = up && i >= 3 ? up[i - 3] : 0;
      const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      const int predictions[5] = {0, a, b, (a + b) / 2, pa <= pb && pa <= pc ? a : pb <= pc ? b : c};
      out[1 + i] = static_cast<unsigned char>(in[i] - predictions[out[0]]);
    }
  }
  uLongf size = compressBound(static_cast<uLong>(rows.size()));
  std::vector<unsigned char> stream(size);
  compress2(stream.data(), &size, rows.data(), static_cast<uLong>(rows.size()), Z_DEFAULT_COMPRESSION);
  stream.resize(size);
  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  const auto chunk = [&png](const char* type, const unsigned char* data, std::size_t length) {
    const std::size_t at = png.size();
    png.resize(at + 12 + length);
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<unsigned char>(length >> (24 - 8 * i));
    std::memcpy(&png[at + 4], type, 4);
    if (length > 0) std::memcpy(&png[at + 8], data, length);
    const uLong crc = crc32(0, &png[at + 4], static_cast<uInt>(length + 4));
    for (int i = 0; i < 4; ++i) png[at + 8 + length + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
  };
  const unsigned char header[13] = {0, 0, kSide >> 8, 0, 0, 0, kSide >> 8, 0, 8, 2, 0, 0, 0};
  chunk("IHDR", header, sizeof header);
  chunk("IDAT", stream.data(), stream.size());
  chunk("IEND", nullptr, 0);
  return png;
}

// The picture as the module's 1-5-5-5 pixels.
std::vector<unsigned char> texturePixels(const std::vector<unsigned char>& rgb) {
  std::vector<unsigned char> pixels(kPixelBytes);
  for (std::size_t i = 0; i < pixels.size() / 2; ++i) {
    const unsigned value = (rgb[i * 3] >> 3) << 10 | (rgb[i * 3 + 1] >> 3) << 5 | rgb[i * 3 + 2] >> 3;
    pixels[i * 2] = static_cast<unsigned char>(value);
    pixels[i * 2 + 1] = static_cast<unsigned char>(value >> 8);
  }
  return pixels;
}

void write(const fs::path& path, const void* bytes, std::size_t size, std::uintmax_t length = 0) {
  std::ofstream(path, std::ios::binary).write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  // Longer than written: the rest a hole, which check does not read.
  if (length > size) fs::resize_file(path, length);
}

std::string keyText(int entry) {
  char key[16];
  std::snprintf(key, sizeof key, "%x", 0x10000000u + static_cast<unsigned>(entry) * 7919u);
  return key;
}

struct ReportPicture {
  std::string texture;
  bool corner;
};

// The benchmark's files, made once in the system's temporary folder and kept for later runs.
struct Fixture {
  fs::path root = fs::temp_directory_path() / "texlift-tool-bench-1";
  fs::path report = root / "report";
  fs::path pictures = root / "pictures";
  fs::path converted = root / "converted";
  fs::path check = root / "check";
  fs::path floor = root / "floor";
  std::vector<ReportPicture> reportPictures;
  std::vector<std::string> pngs;
  std::vector<std::string> checked;

  Fixture() {
    const bool made = fs::exists(root / "made");
    fs::create_directories(report / "dump");
    fs::create_directories(pictures);
    fs::create_directories(check);
    fs::create_directories(floor);
    unsigned char header[kTexturePixelOffset];
    writeTextureFileHeader(header);
    std::string catalogue;
    for (int i = 0; i < kReportEntries; ++i) {
      const std::string name = "t" + std::to_string(i) + ".bmp";
      const fs::path file = report / name;
      const fs::path dump = report / "dump" / (keyText(i) + ".bmp");
      catalogue += keyText(i) + " = " + name + "\r\n";
      reportPictures.push_back({dump.string(), true});
      reportPictures.push_back({file.string(), false});
      if (made) continue;
      std::vector<unsigned char> bytes(header, header + sizeof header);
      const std::vector<unsigned char> pixels = texturePixels(paintedRgb(i));
      bytes.insert(bytes.end(), pixels.begin(), pixels.end());
      write(file, bytes.data(), bytes.size());
      write(dump, bytes.data(), bytes.size());
    }
    if (!made) write(report / "config.cfg", catalogue.data(), catalogue.size());
    for (int i = 0; i < kConvertPictures; ++i) {
      const fs::path png = pictures / ("p" + std::to_string(i) + ".png");
      pngs.push_back(png.string());
      if (made) continue;
      const std::vector<unsigned char> bytes = editorsPng(paintedRgb(1000 + i));
      write(png, bytes.data(), bytes.size());
    }
    catalogue.clear();
    for (int i = 0; i < kCheckEntries; ++i) {
      const std::string name = "t" + std::to_string(i) + ".bmp";
      catalogue += keyText(i) + " = " + name + "\r\n";
      checked.push_back((check / name).string());
      if (!made) write(check / name, header, sizeof header, kTextureFileBytes);
    }
    if (!made) {
      write(check / "config.cfg", catalogue.data(), catalogue.size());
      write(root / "made", "", 0);
    }
  }
};

const Fixture& fixture() {
  static const Fixture made;
  return made;
}

// The tool's standard output, which says what a command did, kept out of the benchmark's.
class Quiet {
 public:
  Quiet() {
    std::fflush(stdout);
#if defined(_WIN32)
    saved_ = _dup(1);
    const int nothing = _open("NUL", _O_WRONLY);
    _dup2(nothing, 1);
    _close(nothing);
    handle_ = GetStdHandle(STD_OUTPUT_HANDLE);
    SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(1)));
#else
    saved_ = dup(1);
    const int nothing = open("/dev/null", O_WRONLY);
    dup2(nothing, 1);
    close(nothing);
#endif
  }
  ~Quiet() {
    std::fflush(stdout);
#if defined(_WIN32)
    _dup2(saved_, 1);
    _close(saved_);
    SetStdHandle(STD_OUTPUT_HANDLE, handle_);
#else
    dup2(saved_, 1);
    close(saved_);
#endif
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  int saved_;
#if defined(_WIN32)
  HANDLE handle_;
#endif
};

// texlift with these arguments on this many threads; its exit status.
int texlift(unsigned threads, std::vector<std::string> arguments) {
  const std::string count = std::to_string(threads);
#if defined(_WIN32)
  _putenv_s("TEXLIFT_THREADS", count.c_str());
#else
  setenv("TEXLIFT_THREADS", count.c_str(), 1);
#endif
  CLI::App app("", "texlift");
  tool::describeTool(app);
  const std::vector<tool::Command> commands = {tool::addReportCommand(app), tool::addConvertCommand(app),
                                               tool::addCheckCommand(app)};
  arguments.insert(arguments.begin(), "texlift");
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const Quiet quiet;
  return tool::runCommandLine(app, commands, static_cast<int>(arguments.size()), argv.data());
}

void Report(benchmark::State& state) {
  const Fixture& files = fixture();
  const auto threads = static_cast<unsigned>(state.range(0));
  againstFloor(
      state, 1e-3, "floor_ms",
      [&] {
        if (texlift(threads, {"report", files.report.string()}) != tool::kDone) {
          state.SkipWithError("texlift report failed");
        }
      },
      [&] {
        onThreads(threads, files.reportPictures.size(), [&](std::size_t i) {
          const ReportPicture& picture = files.reportPictures[i];
          const std::string png = (files.floor / ("report-" + std::to_string(i) + ".png")).string();
          if (!reportFloor(picture.texture, picture.corner, png)) std::abort();
        });
      });
  state.counters["pictures"] = static_cast<double>(files.reportPictures.size());
}

void ConvertFolder(benchmark::State& state) {
  const Fixture& files = fixture();
  const auto threads = static_cast<unsigned>(state.range(0));
  againstFloor(
      state, 1e-3, "floor_ms",
      [&] {
        if (texlift(threads, {"convert", files.pictures.string(), files.converted.string()}) !=
            tool::kDone) {
          state.SkipWithError("texlift convert failed");
        }
      },
      [&] {
        onThreads(threads, files.pngs.size(), [&](std::size_t i) {
          const std::string texture = (files.floor / ("convert-" + std::to_string(i) + ".bmp")).string();
          if (!convertFloor(files.pngs[i], texture)) std::abort();
        });
      });
  state.counters["pictures"] = static_cast<double>(files.pngs.size());
}

void Check(benchmark::State& state) {
  const Fixture& files = fixture();
  const auto threads = static_cast<unsigned>(state.range(0));
  const std::string catalogue = (files.check / "config.cfg").string();
  std::vector<char> bytes(static_cast<std::size_t>(fs::file_size(catalogue)));
  againstFloor(
      state, 1e-3, "floor_ms",
      [&] {
        if (texlift(threads, {"check", files.check.string()}) != tool::kDone) {
          state.SkipWithError("texlift check failed");
        }
      },
      [&] {
        benchmark::DoNotOptimize(readFloor(catalogue.c_str(), 0, bytes.data(), bytes.size()));
        benchmark::DoNotOptimize(countLineEnds(bytes.data(), bytes.size()));
        benchmark::DoNotOptimize(listingFloor(files.check.string()));
        onThreads(threads, files.checked.size(), [&](std::size_t i) {
          if (!checkFloor(files.checked[i])) std::abort();
        });
      });
  state.counters["files"] = static_cast<double>(files.checked.size());
}

// Google Benchmark's class of a registered benchmark, or the harness's.
using Registered = std::remove_pointer_t<decltype(benchmark::RegisterBenchmark("", Check))>;

// One thread, and every core.
void onOneAndEveryCore(Registered* benchmark) {
  benchmark->ArgName("threads")->Arg(1);
  if (floorCores() > 1) benchmark->Arg(floorCores());
  benchmark->UseManualTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(Report)->Apply(onOneAndEveryCore);
BENCHMARK(ConvertFolder)->Apply(onOneAndEveryCore);
BENCHMARK(Check)->Apply(onOneAndEveryCore);

BENCHMARK_MAIN();
