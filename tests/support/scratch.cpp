/*
 * Gives tests throwaway folders, a scoped working directory, whole-file reads and writes, and the
 * path of a neighbouring program. The two classes act in their constructors and undo it in their
 * destructors, so declare a WorkingDirectory after the ScratchFolder it enters: it is then undone
 * first, and the process has left the folder before it is removed.
 */
#include "scratch.h"

#include <atomic>
#include <fstream>
#include <stdexcept>

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace testing_support {
namespace {

unsigned long processId() {
#if defined(_WIN32)
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

}  // namespace

ScratchFolder::ScratchFolder() {
  static std::atomic<unsigned> counter{0};
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    // The process id keeps test programs that run side by side apart; the counter does so for
    // folders within one process.
    path_ = base / ("texlift-test-" + std::to_string(processId()) + "-" +
                    std::to_string(counter++));
    // create_directory returns false for a folder that is already there, such as one left by an
    // earlier process with the same id. The loop then tries the next number, so the folder is new
    // and empty.
    if (std::filesystem::create_directory(path_)) break;
  }
}

ScratchFolder::~ScratchFolder() {
  // The overload with an error code does not throw on a failed removal; an exception leaving a
  // destructor would end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::write(const std::string& relative,
                                           std::string_view bytes) const {
  const auto file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  writeBytes(file, bytes);
  return file;
}

WorkingDirectory::WorkingDirectory(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

std::string readBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeBytes(const std::filesystem::path& file, std::string_view bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

std::filesystem::path siblingProgram(const std::string& name) {
#if defined(_WIN32)
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, sizeof self);
  return std::filesystem::path(std::string(self, length)).parent_path() / (name + ".exe");
#else
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / name;
#endif
}

}  // namespace testing_support
