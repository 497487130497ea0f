/*
 * Starts a program with its standard output and error led into pipes, collects both, and returns
 * them with the exit code and the message boxes met. On Windows two threads drain the pipes while
 * the calling thread polls for dialogs of the child's process family, reads them and presses OK.
 * Elsewhere a single poll loop reads both pipes, and the boxes are parsed from the error text
 * afterwards. In both versions a child that outlives the timeout is killed.
 */
#include "child_process.h"

#include <chrono>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace testing_support {

#if defined(_WIN32)
namespace {

std::string quoted(const std::string& argument) {
  // An empty argument goes on to be quoted, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string result = "\"";
  std::size_t backslashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Before a quote, n backslashes become 2n + 1: a pair for each, and one to escape the quote.
    if (c == '"') result.append(2 * backslashes + 1, '\\');
    else result.append(backslashes, '\\');
    backslashes = 0;
    result += c;
  }
  // These would stand right before the closing quote and escape it, so they are doubled.
  result.append(2 * backslashes, '\\');
  return result + "\"";
}

// Children write their standard streams in text mode; compare them as the host writes them.
std::string withLfLineEnds(const std::string& text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before an LF is dropped; a lone CR stays in the text.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result += text[i];
  }
  return result;
}

struct PipeReader {
  HANDLE pipe;
  std::string text;
};

// Thread body that reads one pipe until every write end is closed. Each pipe has its own thread,
// so a child that fills one of them never blocks while the host is busy with a box.
DWORD WINAPI drain(void* argument) {
  auto* reader = static_cast<PipeReader*>(argument);
  char chunk[4096];
  DWORD got = 0;
  while (ReadFile(reader->pipe, chunk, sizeof chunk, &got, nullptr) && got > 0) {
    reader->text.append(chunk, got);
  }
  return 0;
}

std::string windowText(HWND window) {
  char text[1024];
  const int length = GetWindowTextA(window, text, sizeof text);
  return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

std::string className(HWND window) {
  char name[256];
  const int length = GetClassNameA(window, name, sizeof name);
  return std::string(name, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// The child and every process it started, and theirs: a launcher's game shows its boxes
// from a process of its own.
std::vector<DWORD> processFamily(DWORD root) {
  std::vector<DWORD> family = {root};
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return family;
  std::vector<PROCESSENTRY32> processes;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
    processes.push_back(entry);
  }
  CloseHandle(snapshot);
  // The list grows while it is walked, which is how grandchildren are reached; the index stays
  // valid when push_back moves the storage. An id already listed is not added again, so the walk
  // ends even if reused ids form a loop.
  for (std::size_t i = 0; i < family.size(); ++i) {
    for (const PROCESSENTRY32& process : processes) {
      if (process.th32ParentProcessID == family[i] && process.th32ProcessID != family[i] &&
          std::find(family.begin(), family.end(), process.th32ProcessID) == family.end()) {
        family.push_back(process.th32ProcessID);
      }
    }
  }
  return family;
}

struct BoxSearch {
  std::vector<DWORD> family;
  HWND box;
};

BOOL CALLBACK findBox(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<BoxSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  const bool ours =
      std::find(search->family.begin(), search->family.end(), owner) != search->family.end();
  // #32770 is the system's window class for dialogs, message boxes included.
  if (ours && IsWindowVisible(window) && className(window) == "#32770") {
    search->box = window;
    // FALSE stops the enumeration, so the first match is the one kept.
    return FALSE;
  }
  return TRUE;
}

struct ButtonList {
  std::vector<std::string> texts;
  HWND ok = nullptr;
};

BOOL CALLBACK collectButton(HWND window, LPARAM parameter) {
  auto* list = reinterpret_cast<ButtonList*>(parameter);
  if (IsWindowVisible(window) && className(window) == "Button") {
    list->texts.push_back(windowText(window));
    if (GetDlgCtrlID(window) == IDOK) list->ok = window;
  }
  return TRUE;
}

}  // namespace

ChildResult runChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const WhileBoxShown& whileBoxShown, int timeoutSeconds) {
  ChildResult result;
  std::string commandLine = quoted(program.string());
  for (const std::string& argument : arguments) commandLine += " " + quoted(argument);

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE outRead, outWrite, errRead, errWrite;
  CreatePipe(&outRead, &outWrite, &inherit, 0);
  CreatePipe(&errRead, &errWrite, &inherit, 0);
  // The pipes were made inheritable for the child's write ends; the read ends stay with the host.
  SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  // CreateProcessA takes the command line as a non-const, null-terminated buffer, hence the copy.
  std::vector<char> line(commandLine.begin(), commandLine.end());
  line.push_back('\0');
  result.started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                  nullptr, &startup, &process) != 0;
  // The host's own write ends must be closed, or drain would never see the end of the pipe and the
  // wait for the readers would not return.
  CloseHandle(outWrite);
  CloseHandle(errWrite);
  if (!result.started) {
    CloseHandle(outRead);
    CloseHandle(errRead);
    return result;
  }
  PipeReader out{outRead, {}};
  PipeReader err{errRead, {}};
  HANDLE readers[2] = {CreateThread(nullptr, 0, drain, &out, 0, nullptr),
                       CreateThread(nullptr, 0, drain, &err, 0, nullptr)};

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  HWND answered = nullptr;
  // The 20 ms wait also sets the pace at which boxes are looked for.
  while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
    if (std::chrono::steady_clock::now() > deadline) {
      TerminateProcess(process.hProcess, 255);
      result.timedOut = true;
      break;
    }
    BoxSearch search{processFamily(process.dwProcessId), nullptr};
    EnumWindows(findBox, reinterpret_cast<LPARAM>(&search));
    // A box already answered may still be closing; skipping its handle keeps it from being
    // recorded twice.
    if (search.box == nullptr || search.box == answered) continue;
    // Give the box a moment to finish building its controls before it is read.
    Sleep(100);
    MessageBoxSeen seen;
    seen.caption = windowText(search.box);
    char text[2048];
    // 0xFFFF is the control id of a message box's text.
    const UINT length = GetDlgItemTextA(search.box, 0xFFFF, text, sizeof text);
    seen.text.assign(text, length);
    ButtonList buttons;
    EnumChildWindows(search.box, collectButton, reinterpret_cast<LPARAM>(&buttons));
    seen.buttons = buttons.texts;
    result.boxes.push_back(seen);
    if (whileBoxShown) whileBoxShown(process.hProcess);
    // Posted, not sent, so this thread does not wait on the box's own thread to handle the click.
    if (buttons.ok != nullptr) PostMessageA(buttons.ok, BM_CLICK, 0, 0);
    else PostMessageA(search.box, WM_COMMAND, IDOK, 0);
    answered = search.box;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  result.exitCode = static_cast<int>(code);
  // The readers' texts may be used only after both threads have ended, as they append to them
  // without a lock.
  WaitForMultipleObjects(2, readers, TRUE, INFINITE);
  CloseHandle(readers[0]);
  CloseHandle(readers[1]);
  CloseHandle(outRead);
  CloseHandle(errRead);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  result.output = withLfLineEnds(out.text);
  result.errors = withLfLineEnds(err.text);
  return result;
}

#else

namespace {

// The host stand-in's box: a last line "caption: text" on standard error.
void readStandInBoxes(ChildResult& result) {
  // Every line holding ": " counts as a box and is split at the first one: "Error: a: b" gives the
  // caption "Error" and the text "a: b". Other lines are skipped.
  std::size_t start = 0;
  while (start < result.errors.size()) {
    std::size_t end = result.errors.find('\n', start);
    if (end == std::string::npos) end = result.errors.size();
    const std::string line = result.errors.substr(start, end - start);
    if (const std::size_t colon = line.find(": "); colon != std::string::npos) {
      result.boxes.push_back({line.substr(0, colon), line.substr(colon + 2), {}});
    }
    start = end + 1;
  }
}

}  // namespace

ChildResult runChild(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const WhileBoxShown& whileBoxShown, int timeoutSeconds) {
  (void)whileBoxShown;  // the host's box is a line of text: nothing to look at while it shows
  ChildResult result;
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return result;
  const pid_t child = fork();
  if (child == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    close(out[1]);
    close(err[1]);
    std::vector<std::string> words{program.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings of words, which must therefore stay unchanged until execv.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only if execv failed. _exit skips the exit handlers and stdio buffers copied from
    // the parent, which would otherwise run or be written twice.
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  result.started = child > 0;
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.output, &result.errors};
  int open = 2;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  while (open > 0 && result.started) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(child, SIGKILL);
      result.timedOut = true;
      break;
    }
    // A timeout or an interrupted poll comes back here, and the deadline check at the top of the
    // loop decides what follows.
    if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      // A hang-up must lead to a read as well: that read returns the remaining data or 0, and 0 is
      // what closes the pipe below. poll ignores entries whose descriptor is -1.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP)) == 0) continue;
      char chunk[4096];
      const ssize_t got = read(fds[i].fd, chunk, sizeof chunk);
      if (got > 0) {
        sinks[i]->append(chunk, static_cast<std::size_t>(got));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  // After a timeout some read ends are still open.
  for (const pollfd& fd : fds) {
    if (fd.fd >= 0) close(fd.fd);
  }
  if (result.started) {
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal reports 128 plus its number, so the SIGKILL of a timeout gives 128
    // + 9 = 137.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  readStandInBoxes(result);
  return result;
}

#endif

}  // namespace testing_support
