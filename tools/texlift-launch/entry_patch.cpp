#include "entry_patch.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "start_stub.h"

namespace launch {
namespace {

struct BasicInformation {  // PROCESS_BASIC_INFORMATION
  LONG exitStatus;
  void* peb;
  ULONG_PTR affinity;
  LONG priority;
  ULONG_PTR processId;
  ULONG_PTR parentId;
};
using QueryProcess = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);

template <typename T>
bool readFrom(HANDLE process, std::uint32_t address, T& value) {
  SIZE_T read = 0;
  return ReadProcessMemory(process, reinterpret_cast<const void*>(static_cast<UINT_PTR>(address)),
                           &value, sizeof value, &read) && read == sizeof value;
}

bool writeInto(HANDLE process, std::uint32_t address, const void* bytes, std::size_t size) {
  SIZE_T written = 0;
  return WriteProcessMemory(process, reinterpret_cast<void*>(static_cast<UINT_PTR>(address)), bytes,
                            size, &written) && written == size;
}

std::uint32_t kernelRoutine(const char* name) {
  return static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name))));
}

}  // namespace

// Puts the start stub into the suspended game and its entry point's jump to it.
std::wstring patchEntryPoint(HANDLE process, const std::wstring& module) {
  const auto query = reinterpret_cast<QueryProcess>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationProcess")));
  BasicInformation information{};
  if (query == nullptr || query(process, 0, &information, sizeof information, nullptr) != 0) {
    return L"cannot inspect the game's process";
  }
  const auto peb = static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(information.peb));
  std::uint32_t image = 0, headers = 0, entryOffset = 0;
  if (!readFrom(process, peb + 8, image) || !readFrom(process, image + 0x3C, headers) ||
      !readFrom(process, image + headers + 0x28, entryOffset) || entryOffset == 0) {
    return L"cannot find the game's entry point";
  }
  launch::StubPlan plan{};
  plan.entry = image + entryOffset;
  if (!readFrom(process, plan.entry, plan.entryBytes)) return L"cannot read the game's entry point";
  void* memory = VirtualAllocEx(process, nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
  if (memory == nullptr) return L"cannot make room in the game's process";
  plan.base = static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(memory));
  if (module.size() >= kMostName) return L"the path of the module is too long: " + module;
  plan.directDraw = L"ddraw.dll";
  plan.module = module.c_str();
  plan.loadLibrary = kernelRoutine("LoadLibraryW");
  plan.virtualProtect = kernelRoutine("VirtualProtect");
  plan.flushInstructionCache = kernelRoutine("FlushInstructionCache");
  plan.exitProcess = kernelRoutine("ExitProcess");
  const std::vector<std::uint8_t> stub = launch::buildStartStub(plan);
  if (!writeInto(process, plan.base, stub.data(), stub.size())) return L"cannot write into the game";

  std::uint8_t jump[launch::kEntryBytes] = {0xE9};
  const std::uint32_t relative = launch::stubCode(plan) - (plan.entry + 5);
  std::memcpy(jump + 1, &relative, 4);
  DWORD old = 0;
  void* entry = reinterpret_cast<void*>(static_cast<UINT_PTR>(plan.entry));
  if (!VirtualProtectEx(process, entry, sizeof jump, PAGE_EXECUTE_READWRITE, &old)) {
    return L"cannot change the game's entry point";
  }
  const bool written = writeInto(process, plan.entry, jump, sizeof jump);
  VirtualProtectEx(process, entry, sizeof jump, old, &old);
  FlushInstructionCache(process, entry, sizeof jump);
  return written ? std::wstring() : L"cannot change the game's entry point";
}

}  // namespace launch
