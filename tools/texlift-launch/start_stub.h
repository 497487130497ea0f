#pragma once
// The few instructions a launched game runs first, at its entry point: they load ddraw.dll
// and then the module, put the entry point's own bytes back, and go on to the game's code.
#include <cstdint>
#include <vector>

namespace launch {

constexpr std::uint32_t kDirectDrawDidNotLoad = 0xC0DE7E01;
constexpr std::uint32_t kModuleDidNotLoad = 0xC0DE7E02;
constexpr std::size_t kEntryBytes = 5;  // the jump to the stub that replaces them
constexpr std::size_t kMostName = 264;   // characters of a name, its NUL included

struct StubPlan {
  std::uint32_t base;   // where the stub will sit in the game
  std::uint32_t entry;  // the game's entry point
  std::uint8_t entryBytes[kEntryBytes];
  const wchar_t* directDraw;  // names as LoadLibraryW takes them, shorter than kMostName
  const wchar_t* module;
  // Addresses of KERNEL32 routines, the same in the game as in the launcher.
  std::uint32_t loadLibrary, virtualProtect, flushInstructionCache, exitProcess;
};

// The stub's bytes, to be written at plan.base; its code starts at stubCode(plan).
std::vector<std::uint8_t> buildStartStub(const StubPlan& plan);
std::uint32_t stubCode(const StubPlan& plan);

}  // namespace launch
