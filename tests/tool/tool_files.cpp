#include "tool_files.h"

#include <cstdint>
#include <cstring>

#include <zlib.h>

#include "pictures.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace tool_testing {
namespace {

int expand5(int value) { return value << 3 | value >> 2; }

void put(std::string& file, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) file[at + i] = static_cast<char>(value >> (8 * i));
}

void putBigEndian(std::string& file, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(value >> (8 * (3 - i)));
}

}  // namespace

std::string bmpOf(const Pixels& pixels, int width, int height, int pitch) {
  const int rowBytes = (width * 3 + 3) & ~3;
  std::string file(54 + static_cast<std::size_t>(rowBytes) * height, '\0');
  file[0] = 'B';
  file[1] = 'M';
  put(file, 2, static_cast<std::uint32_t>(file.size()), 4);
  put(file, 10, 54, 4);
  put(file, 14, 40, 4);
  put(file, 18, static_cast<std::uint32_t>(width), 4);
  put(file, 22, static_cast<std::uint32_t>(height), 4);
  put(file, 26, 1, 2);
  put(file, 28, 24, 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint16_t value;
      std::memcpy(&value, &pixels[static_cast<std::size_t>(y) * pitch + x * 2], 2);
      const std::size_t at = 54 + static_cast<std::size_t>(height - 1 - y) * rowBytes + x * 3;
      file[at + 0] = static_cast<char>(expand5(value & 31));
      file[at + 1] = static_cast<char>(expand5(value >> 5 & 31));
      file[at + 2] = static_cast<char>(expand5(value >> 10 & 31));
    }
  }
  return file;
}

std::string tgaOf(int width, int height, unsigned char alpha) {
  std::string file(18, '\0');
  file[2] = 2;  // uncompressed true colour
  put(file, 12, static_cast<std::uint32_t>(width), 2);
  put(file, 14, static_cast<std::uint32_t>(height), 2);
  file[16] = 32;
  file[17] = 8;  // eight alpha bits
  const std::string pixel = {'\x40', '\x80', '\x20', static_cast<char>(alpha)};
  for (int i = 0; i < width * height; ++i) file += pixel;
  return file;
}

std::string pngClaiming(int width, int height) {
  std::string file = "\x89PNG\r\n\x1a\n";
  std::string header(25, '\0');  // length, "IHDR", 13 bytes, a CRC the reader does not check
  putBigEndian(header, 0, 13);
  header.replace(4, 4, "IHDR");
  putBigEndian(header, 8, static_cast<std::uint32_t>(width));
  putBigEndian(header, 12, static_cast<std::uint32_t>(height));
  header[16] = 8;  // 8-bit RGB
  header[17] = 2;
  return file + header;
}

std::pair<int, int> pngSize(const std::string& png) {
  auto at = [&](std::size_t offset) {
    int value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(png.at(offset + i));
    return value;
  };
  return {at(16), at(20)};
}

Pixels texturePixels() {
  Pixels pixels = testing_support::replacementPixels(5);
  for (std::size_t i = 1; i < pixels.size(); i += 2) pixels[i] &= 0x7F;
  return pixels;
}

std::string dumpFileBytes(const Pixels& pixels, bool r565) {
  std::string file = testing_support::textureFileBytes(pixels);
  if (r565) {
    put(file, 54, 0xF800, 4);
    put(file, 58, 0x07E0, 4);
    put(file, 62, 0x001F, 4);
    put(file, 66, 0, 4);
  }
  return file;
}

std::string convertedFileBytes(const Pixels& pixels, bool r565) {
  return dumpFileBytes(pixels, r565).replace(6, 4, "txlf");
}

std::string zipOf(const std::vector<std::pair<std::string, std::string>>& files, bool deflated) {
  std::string archive, directory;
  for (const auto& [name, bytes] : files) {
    std::string packed = bytes;
    if (deflated) {
      z_stream stream{};
      deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
      packed.resize(deflateBound(&stream, static_cast<uLong>(bytes.size())));
      stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
      stream.avail_in = static_cast<uInt>(bytes.size());
      stream.next_out = reinterpret_cast<Bytef*>(packed.data());
      stream.avail_out = static_cast<uInt>(packed.size());
      deflate(&stream, Z_FINISH);
      packed.resize(stream.total_out);
      deflateEnd(&stream);
    }
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
    // The fields the local header and the directory's entry share, from "version needed".
    std::string shared(26, '\0');
    put(shared, 0, 20, 2);
    put(shared, 4, deflated ? 8 : 0, 2);
    put(shared, 10, crc, 4);
    put(shared, 14, static_cast<std::uint32_t>(packed.size()), 4);
    put(shared, 18, static_cast<std::uint32_t>(bytes.size()), 4);
    put(shared, 22, static_cast<std::uint32_t>(name.size()), 2);
    std::string entry(46, '\0');
    put(entry, 0, 0x02014b50, 4);
    put(entry, 4, 20, 2);
    entry.replace(6, 26, shared);
    put(entry, 42, static_cast<std::uint32_t>(archive.size()), 4);
    directory += entry + name;
    std::string local(4, '\0');
    put(local, 0, 0x04034b50, 4);
    archive += local + shared + name + packed;
  }
  std::string end(22, '\0');
  put(end, 0, 0x06054b50, 4);
  put(end, 8, static_cast<std::uint32_t>(files.size()), 2);
  put(end, 10, static_cast<std::uint32_t>(files.size()), 2);
  put(end, 12, static_cast<std::uint32_t>(directory.size()), 4);
  put(end, 16, static_cast<std::uint32_t>(archive.size()), 4);
  return archive + directory + end;
}

std::string inFolder(const std::string& folder, const std::string& name) {
#if defined(_WIN32)
  return folder + "\\" + name;
#else
  return folder + "/" + name;
#endif
}

testing_support::ChildResult texlift(const testing_support::ScratchFolder& folder,
                                     const std::vector<std::string>& arguments) {
  const testing_support::WorkingDirectory inside(folder.path());
  return testing_support::runChild(testing_support::siblingProgram("texlift"), arguments);
}

#if defined(_WIN32)
namespace {

std::wstring wide(const std::string& text) {
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
  return result;
}

struct Drain {
  HANDLE pipe;
  std::string text;
};

DWORD WINAPI drain(void* argument) {
  auto* reader = static_cast<Drain*>(argument);
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(reader->pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) reader->text.append(chunk, got);
  return 0;
}

// program run in the folder with its arguments in UTF-16.
testing_support::ChildResult texliftUnicodeOf(const std::filesystem::path& program,
                                              const testing_support::ScratchFolder& folder,
                                              const std::vector<std::string>& arguments) {
  testing_support::ChildResult result;
  // Every argument quoted; none of these holds a quote or ends in a backslash.
  std::wstring line = L"\"" + program.wstring() + L"\"";
  for (const std::string& argument : arguments) line += L" \"" + wide(argument) + L"\"";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  CreatePipe(&outRead, &outWrite, &inherit, 0);
  CreatePipe(&errRead, &errWrite, &inherit, 0);
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  result.started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  folder.path().wstring().c_str(), &startup, &process) != 0;
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  Drain out{outRead, {}}, err{errRead, {}};
  if (result.started) {
    HANDLE readers[2] = {CreateThread(nullptr, 0, drain, &out, 0, nullptr),
                         CreateThread(nullptr, 0, drain, &err, 0, nullptr)};
    WaitForSingleObject(process.hProcess, 60000);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    result.exitCode = static_cast<int>(code);
    WaitForMultipleObjects(2, readers, TRUE, INFINITE);
    CloseHandle(readers[0]);
    CloseHandle(readers[1]);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(outRead);
  CloseHandle(errRead);
  result.output = out.text;
  result.errors = err.text;
  return result;
}

}  // namespace

testing_support::ChildResult texliftUnicode(const testing_support::ScratchFolder& folder,
                                            const std::vector<std::string>& arguments) {
  return texliftUnicodeOf(testing_support::siblingProgram("texlift"), folder, arguments);
}

std::string texliftOnTerminal(const testing_support::ScratchFolder& folder,
                              const std::vector<std::string>& arguments) {
  const std::filesystem::path result = folder.path() / "console.txt";
  std::vector<std::string> line = {result.string(),
                                   testing_support::siblingProgram("texlift").string()};
  line.insert(line.end(), arguments.begin(), arguments.end());
  const testing_support::ChildResult run =
      texliftUnicodeOf(testing_support::siblingProgram("tool_console"), folder, line);
  if (run.exitCode != 0) return "no console: " + std::to_string(run.exitCode);
  std::string shown = testing_support::readBytes(result);
  std::filesystem::remove(result);
  return shown;
}
#else
testing_support::ChildResult texliftUnicode(const testing_support::ScratchFolder& folder,
                                            const std::vector<std::string>& arguments) {
  return texlift(folder, arguments);
}

std::string texliftOnTerminal(const testing_support::ScratchFolder& folder,
                              const std::vector<std::string>& arguments) {
  const std::string program = testing_support::siblingProgram("texlift").string();
  std::vector<std::string> line = {program};
  line.insert(line.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : line) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int terminal = -1, side = -1;
  if (openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0) return "no terminal";
  const pid_t child = fork();
  if (child == 0) {
    const int nowhere = open("/dev/null", O_RDWR);
    dup2(nowhere, 0);
    dup2(side, 1);
    dup2(side, 2);
    if (chdir(folder.path().c_str()) != 0) _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(side);
  std::string shown;
  char chunk[4096];
  for (ssize_t got; (got = read(terminal, chunk, sizeof chunk)) > 0;) shown.append(chunk, got);
  close(terminal);
  int status = 0;
  waitpid(child, &status, 0);
  return shown;
}
#endif

}  // namespace tool_testing
