// texlift-launch with the demo game under Wine: the module in the game before its own code
// runs, in the game's own folder, the game's arguments and exit status passed through, and
// clear messages when something is missing, in a box when there is no console to show them.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "case_name.h"
#include "child_process.h"
#include "scratch.h"

namespace {

using namespace testing_support;
namespace fs = std::filesystem;

fs::path binFolder() { return siblingProgram("texlift-launch").parent_path(); }

// The demo game in a folder of its own: game and pack, but no texlift.dll. It plays on
// Wine's own DirectDraw.
void copyDemoGame(const fs::path& to, bool withCatalogue = true) {
  const fs::path from = binFolder().parent_path() / "demo-run" / "game-without-module";
  fs::create_directories(to);
  fs::copy_file(from / "texlift-demo.exe", to / "texlift-demo.exe");
  if (withCatalogue) fs::copy(from / "textures", to / "textures", fs::copy_options::recursive);
}

bool holds(const std::string& output, const std::string& line) {
  return output.find(line + "\n") != std::string::npos;
}

// The demo as scripts/demo plays it: the game asked to load the module beside it, and not
// asked (the module beside it stays out), and without the module.
TEST(Demo, ShowsTheThreeOutcomesAndTheGamesOwnTexturesWithoutTheModule) {
  ScratchFolder folder;
  copyDemoGame(folder.path() / "with");
  fs::copy_file(binFolder().parent_path() / "demo-run" / "game" / "texlift.dll",
                folder.path() / "with" / "texlift.dll");
  copyDemoGame(folder.path() / "without");
  const struct {
    const char* folder;
    std::vector<std::string> arguments;
    std::vector<std::string> lines;
  } runs[] = {
      {"with",
       {"--load-texlift"},
       {"texlift.dll: loaded by the game", "brick wall: replaced (surface 1024x1024)",
        "checkerboard: stretched (surface 1024x1024)",
        "gradient with lettering: kept (surface 1024x1024)"}},
      {"with",
       {},
       {"texlift.dll: not in the game, so the game runs on its own",
        "brick wall: untouched (surface 256x256)"}},
      {"without",
       {"--load-texlift"},
       {"texlift.dll: not beside the game, so the game runs on its own",
        "brick wall: untouched (surface 256x256)", "checkerboard: untouched (surface 256x256)",
        "gradient with lettering: untouched (surface 256x256)"}},
  };
  for (const auto& r : runs) {
    const WorkingDirectory inside(folder.path() / r.folder);
    fs::remove_all(folder.path() / r.folder / "pictures");
    const ChildResult run = runChild(folder.path() / r.folder / "texlift-demo.exe", r.arguments);
    ASSERT_EQ(run.exitCode, 0) << r.folder << "\n" << run.output << run.errors;
    for (const std::string& line : r.lines) EXPECT_TRUE(holds(run.output, line)) << run.output;
    EXPECT_TRUE(fs::exists(folder.path() / r.folder / "pictures" / "contact_sheet.png"));
    for (const auto& picture : fs::directory_iterator(folder.path() / r.folder / "pictures")) {
      const std::string png = readBytes(picture.path());
      ASSERT_GT(png.size(), 24u) << picture.path();
      const auto at = [&](std::size_t offset) {
        std::uintmax_t value = 0;
        for (int i = 0; i < 4; ++i) {
          value = value << 8 | static_cast<unsigned char>(png[offset + i]);
        }
        return value;
      };
      const std::uintmax_t raw = at(16) * at(20) * 3;  // width and height from the header
      EXPECT_LT(png.size(), raw / 2) << picture.path() << ": its pixels are compressed";
    }
  }
}

// Started from anywhere, as Explorer starts a game: the game runs in its own folder, where
// its textures are.
TEST(Launcher, PutsTheModuleIntoTheGameBeforeItsCodeRuns) {
  ScratchFolder folder;
  copyDemoGame(folder.path() / "game");
  for (const char* from : {"game", "."}) {
    const WorkingDirectory inside(folder.path() / from);
    const std::string game =
        std::string(from) == "." ? "game\\texlift-demo.exe" : "texlift-demo.exe";
    const ChildResult run =
        runChild(siblingProgram("texlift-launch"), {game, "--out", "shown pictures"});
    ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
    EXPECT_TRUE(holds(run.output, "texlift.dll: already in the game (a launcher put it there)"))
        << run.output;
    EXPECT_TRUE(holds(run.output, "brick wall: replaced (surface 1024x1024)")) << run.output;
    EXPECT_TRUE(holds(run.output, "checkerboard: stretched (surface 1024x1024)")) << run.output;
    EXPECT_TRUE(holds(run.output, "gradient with lettering: kept (surface 1024x1024)"))
        << run.output;
    EXPECT_TRUE(holds(run.output, "texlift demo, working in " +
                                      fs::canonical(folder.path() / "game").string()))
        << run.output;
    EXPECT_TRUE(fs::exists(folder.path() / "game" / "shown pictures" / "contact_sheet.png"))
        << "an argument holding a space reaches the game whole, in the game's folder";
    fs::remove_all(folder.path() / "game" / "shown pictures");
  }
}

TEST(Launcher, HereRunsTheGameInTheCurrentFolder) {
  ScratchFolder folder;
  copyDemoGame(folder.path() / "game");
  const WorkingDirectory inside(folder.path());
  const ChildResult run =
      runChild(siblingProgram("texlift-launch"), {"--here", "game\\texlift-demo.exe"});
  ASSERT_EQ(run.boxes.size(), 1u) << run.output << run.errors;
  EXPECT_EQ(run.boxes[0].text, "Failed to load texture config")
      << "no textures folder in the current folder";
}

TEST(Launcher, HelpAndVersion) {
  for (const char* asked : {"-h", "--help"}) {
    const ChildResult run = runChild(siblingProgram("texlift-launch"), {asked});
    EXPECT_EQ(run.exitCode, 0) << asked;
    EXPECT_EQ(run.output.rfind("usage: texlift-launch [--here] [--dump] GAME.exe", 0), 0u)
        << run.output;
  }
  const ChildResult run = runChild(siblingProgram("texlift-launch"), {"--version"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.output, "texlift-launch " TEXLIFT_VERSION "\n");
}

TEST(Launcher, TheExitStatusOfAFatalStopComesBackWithWhatTheLogSays) {
  ScratchFolder folder;
  copyDemoGame(folder.path() / "game", false);
  fs::create_directories(folder.path() / "game" / "textures" / "MyPack");
  folder.write("game/textures/MyPack/config.cfg", "; one folder too deep\n");
  const WorkingDirectory inside(folder.path() / "game");
  const ChildResult run = runChild(siblingProgram("texlift-launch"), {"texlift-demo.exe"});
  ASSERT_EQ(run.boxes.size(), 1u) << run.output << run.errors;
  EXPECT_EQ(run.boxes[0].caption, "Error");
  EXPECT_EQ(run.boxes[0].text, "Failed to load texture config");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_FALSE(holds(run.output, "brick wall: replaced (surface 1024x1024)"));
  EXPECT_NE(run.errors.find("texlift-launch: texlift stopped the game on \"Failed to load "
                            "texture config\": textures\\config.cfg is missing, but "
                            "textures\\MyPack\\config.cfg is there, one folder too deep"),
            std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("texlift.log tells all it found)"), std::string::npos) << run.errors;
}

// A log the module could not write this session is an earlier session's: not told.
TEST(Launcher, AnEarlierSessionsLogIsNotTold) {
  ScratchFolder folder;
  copyDemoGame(folder.path() / "game", false);
  const fs::path old = folder.write("game/texlift.log", "stop \"Failed\": long ago\n");
  const HANDLE log = CreateFileA(old.string().c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(log, INVALID_HANDLE_VALUE);
  const FILETIME longAgo{0, 0x01000000};
  SetFileTime(log, nullptr, nullptr, &longAgo);
  const WorkingDirectory inside(folder.path() / "game");
  // Held open without sharing its writes: the module's own log cannot open.
  const ChildResult run = runChild(siblingProgram("texlift-launch"), {"texlift-demo.exe"});
  CloseHandle(log);
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  EXPECT_EQ(readBytes(old), "stop \"Failed\": long ago\n");
  EXPECT_EQ(run.errors.find("long ago"), std::string::npos) << run.errors;
}

// The pack author's dump build, without renaming a DLL: texlift-dump.dll beside the launcher.
TEST(Launcher, DumpPlaysWithTheDumpBuild) {
  ScratchFolder folder;
  copyDemoGame(folder.path() / "game", false);
  const WorkingDirectory inside(folder.path() / "game");
  const ChildResult run =
      runChild(siblingProgram("texlift-launch"), {"--dump", "texlift-demo.exe"});
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_TRUE(run.boxes.empty()) << "the dump build starts without a catalogue";
  EXPECT_TRUE(holds(run.output, "brick wall: stretched (surface 1024x1024)")) << run.output;
  const std::string log = readBytes(folder.path() / "game" / "logi.log");
  EXPECT_EQ(log.rfind("session ", 0), 0u) << log;
  EXPECT_NE(log.find(" dumped"), std::string::npos) << log;
  EXPECT_FALSE(fs::is_empty(folder.path() / "game" / "textures" / "dump"));
  EXPECT_NE(readBytes(folder.path() / "game" / "texlift.log").find("texlift-dump.dll: the dump build"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(folder.path() / "game" / "texlift.dll"));
}

// Names the Command Prompt finds too: the game without its .exe, in a folder of any script.
TEST(Launcher, FindsTheGameWithoutItsExeAndInAUnicodeFolder) {
  ScratchFolder folder;
  const fs::path unicode = folder.path() / fs::path(L"\u30b2\u30fc\u30e0 \u30d5\u30a9\u30eb\u30c0");
  copyDemoGame(unicode);
  const WorkingDirectory inside(unicode);
  const ChildResult run = runChild(siblingProgram("texlift-launch"), {"texlift-demo"});
  ASSERT_EQ(run.exitCode, 0) << run.output << run.errors;
  EXPECT_TRUE(holds(run.output, "brick wall: replaced (surface 1024x1024)")) << run.output;
  const std::string log = readBytes(unicode / "texlift.log");
  const std::u8string name = unicode.u8string();
  EXPECT_NE(log.find(std::string(name.begin(), name.end()).substr(2)), std::string::npos)
      << "the log names the game's folder in UTF-8: " << log;
}

enum class LauncherIn { build, folderAbove, gamesFolder };  // the latter two without texlift.dll

struct LaunchFailure {
  const char* name;
  std::vector<std::string> arguments;
  LauncherIn launcher;
  int exitCode;
  std::string errorsHolding;
  std::string errorsLacking = "\x01";
  const char* fileInGame = nullptr;
};
TEXLIFT_PRINTS_AS_NAME(LaunchFailure)

class LauncherFails : public ::testing::TestWithParam<LaunchFailure> {};

TEST_P(LauncherFails, SaysWhy) {
  const LaunchFailure& c = GetParam();
  ScratchFolder folder;
  copyDemoGame(folder.path() / "game");
  fs::path launcher = siblingProgram("texlift-launch");
  if (c.launcher != LauncherIn::build) {
    const fs::path in = c.launcher == LauncherIn::gamesFolder ? folder.path() / "game" : folder.path();
    fs::copy_file(launcher, in / "texlift-launch.exe");
    launcher = in / "texlift-launch.exe";
  }
  if (c.fileInGame != nullptr) folder.write(std::string("game/") + c.fileInGame, "@echo off\n");
  const WorkingDirectory inside(folder.path() / "game");
  const ChildResult run = runChild(launcher, c.arguments);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
  EXPECT_NE(run.errors.find(c.errorsHolding), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find(c.errorsLacking), std::string::npos) << run.errors;
}

const LaunchFailure kFailures[] = {
    {"no_game_given", {}, LauncherIn::build, 2, "usage: texlift-launch [--here] [--dump] GAME.exe"},
    {"unknown_option", {"--bogus", "texlift-demo.exe"}, LauncherIn::build, 2,
     "unknown option '--bogus'"},
    {"game_missing", {"nothere.exe"}, LauncherIn::build, 2,
     "cannot find the game 'nothere.exe' (looked for "},
    {"game_missing_without_exe", {"nothere"}, LauncherIn::build, 2,
     "nothere.exe)"},
    {"game_missing_by_its_full_path", {"C:\\nothere.exe"}, LauncherIn::build, 2,
     "cannot find the game C:\\nothere.exe\n", "looked for"},
    {"module_nowhere", {"texlift-demo.exe"}, LauncherIn::folderAbove, 2,
     "cannot find texlift.dll beside the game"},
    {"module_nowhere_one_folder", {"texlift-demo.exe"}, LauncherIn::gamesFolder, 2,
     "cannot find texlift.dll in ", "beside"},
    {"dump_build_nowhere", {"--dump", "texlift-demo.exe"}, LauncherIn::folderAbove, 2,
     "cannot find texlift-dump.dll beside the game"},
    {"not_a_program", {"textures\\config.cfg"}, LauncherIn::build, 2,
     "cannot start ", " in "},
    {"batch_file", {"start.bat"}, LauncherIn::build, 2,
     "start.bat is a batch file: texlift-launch starts the game's program itself", "\x01",
     "start.bat"},
    {"games_own_status", {"texlift-demo.exe", "--bogus"}, LauncherIn::build, 2,
     "usage: texlift-demo"},
};
INSTANTIATE_TEST_SUITE_P(Launcher, LauncherFails, ::testing::ValuesIn(kFailures), CaseName());

struct Box {
  std::string caption;
  std::string text;
};

struct BoxSearch {
  DWORD process;
  HWND box;
};

// The launcher's game shows its boxes from a process of its own.
bool startedBy(DWORD child, DWORD parent) {
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  bool found = false;
  for (BOOL more = Process32First(snapshot, &entry); more && !found;
       more = Process32Next(snapshot, &entry)) {
    found = entry.th32ProcessID == child && entry.th32ParentProcessID == parent;
  }
  CloseHandle(snapshot);
  return found;
}

BOOL CALLBACK findBoxOf(HWND window, LPARAM found) {
  auto* search = reinterpret_cast<BoxSearch*>(found);
  DWORD owner = 0;
  char name[16] = {};
  GetWindowThreadProcessId(window, &owner);
  GetClassNameA(window, name, sizeof name);
  if (!IsWindowVisible(window) || std::string(name) != "#32770" ||
      (owner != search->process && !startedBy(owner, search->process))) {
    return TRUE;
  }
  search->box = window;
  return FALSE;
}

// Starts the launcher with a console of its own, as Explorer does, or with none at all, and
// no standard streams of ours. Presses OK on each box it shows.
std::vector<Box> boxesWithoutAConsole(DWORD console, const std::string& arguments,
                                      DWORD& exitCode) {
  std::string line = "\"" + siblingProgram("texlift-launch").string() + "\" " + arguments;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::vector<Box> boxes;
  if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, console, nullptr, nullptr,
                      &startup, &process)) {
    return boxes;
  }
  BoxSearch search{process.dwProcessId, nullptr};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT &&
         std::chrono::steady_clock::now() < deadline) {
    search.box = nullptr;
    EnumWindows(findBoxOf, reinterpret_cast<LPARAM>(&search));
    if (search.box == nullptr) continue;
    Sleep(100);
    char caption[256], text[2048];
    const int captionLength = GetWindowTextA(search.box, caption, sizeof caption);
    const UINT textLength = GetDlgItemTextA(search.box, 0xFFFF, text, sizeof text);
    boxes.push_back({std::string(caption, captionLength > 0 ? captionLength : 0),
                     std::string(text, textLength)});
    PostMessageA(search.box, WM_COMMAND, IDOK, 0);
    while (IsWindow(search.box) && WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
    }
  }
  TerminateProcess(process.hProcess, 255);  // only if it is still there past the deadline
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return boxes;
}

TEST(Launcher, WithoutAConsoleOfAnyoneElsesItSaysWhatWentWrongInABox) {
  ScratchFolder folder;
  const WorkingDirectory inside(folder.path());
  for (const DWORD console : {static_cast<DWORD>(CREATE_NEW_CONSOLE),
                              static_cast<DWORD>(DETACHED_PROCESS)}) {
    DWORD exitCode = 0;
    const std::vector<Box> boxes = boxesWithoutAConsole(console, "nothere.exe", exitCode);
    ASSERT_EQ(boxes.size(), 1u) << "console flags " << console;
    EXPECT_EQ(boxes[0].caption, "texlift-launch");
    EXPECT_EQ(boxes[0].text.rfind("cannot find the game 'nothere.exe' (looked for ", 0), 0u)
        << boxes[0].text;
    EXPECT_EQ(exitCode, 2u);
    const std::vector<Box> help = boxesWithoutAConsole(console, "--help", exitCode);
    ASSERT_EQ(help.size(), 1u) << "console flags " << console;
    EXPECT_EQ(help[0].text.rfind("usage: texlift-launch", 0), 0u) << help[0].text;
    EXPECT_EQ(exitCode, 0u);
  }
}

TEST(Launcher, WithoutAConsoleItTellsWhatStoppedTheGameInABox) {
  ScratchFolder folder;
  copyDemoGame(folder.path() / "game", false);
  DWORD exitCode = 0;
  const std::vector<Box> boxes = boxesWithoutAConsole(
      CREATE_NEW_CONSOLE, "\"" + (folder.path() / "game" / "texlift-demo.exe").string() + "\"",
      exitCode);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Failed to load texture config") << "the game's own box first";
  EXPECT_EQ(boxes[1].caption, "texlift-launch");
  EXPECT_EQ(boxes[1].text.rfind("texlift stopped the game on \"Failed to load texture config\": "
                                "textures\\config.cfg is missing", 0),
            0u)
      << boxes[1].text;
  EXPECT_EQ(exitCode, 1u);
}

}  // namespace
