// Any bytes as a routine: every instruction length the decoder accepts is Capstone's, and a
// trampoline built from them stays inside its room.
#include <capstone/capstone.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "intercept/decoder.h"
#include "intercept/trampoline.h"

namespace {

// Returns 0 where Capstone finds no instruction. cs_disasm_iter advances the pointer, size and
// address it is given; these are local copies, so the caller's position stays put.
std::size_t capstoneLength(const std::uint8_t* code, std::size_t size) {
  // The handle and the instruction buffer are made on the first call and reused, which keeps
  // set-up cost out of later inputs.
  static csh handle = [] {
    csh opened = 0;
    if (cs_open(CS_ARCH_X86, CS_MODE_32, &opened) != CS_ERR_OK) std::abort();
    return opened;
  }();
  static cs_insn* instruction = cs_malloc(handle);
  const std::uint8_t* at = code;
  std::uint64_t address = 0x1000;
  return cs_disasm_iter(handle, &at, &size, &address, instruction) ? instruction->size : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> code(data, data + size);  // exactly `size` readable bytes
  for (std::size_t at = 0; at < code.size();) {
    intercept::Instruction instruction;
    // A refusal ends the walk without failing: only lengths the decoder accepts are held against
    // Capstone's.
    if (!intercept::decodeInstruction(code.data() + at, code.size() - at, instruction)) break;
    const std::size_t theirs = capstoneLength(code.data() + at, code.size() - at);
    if (theirs != instruction.length) {
      std::fprintf(stderr, "at %zu: ours %u bytes, Capstone %zu\n", at, instruction.length, theirs);
      std::abort();
    }
    at += instruction.length;
  }

  // Anywhere in the address space, near or far from the routine.
  std::uint32_t codeAddress = 0x00401000, outAddress = 0x7FFE0000;
  // The last eight bytes serve twice, as code and as the two addresses, so the fuzzer can steer
  // the distances. Shorter inputs keep the defaults.
  if (size >= 8) {
    std::memcpy(&codeAddress, data + size - 8, 4);
    std::memcpy(&outAddress, data + size - 4, 4);
  }
  std::vector<std::uint8_t> room(intercept::kTrampolineCapacity);
  intercept::TrampolinePlan plan;
  const intercept::Status status = intercept::buildTrampoline(
      code.data(), code.size(), codeAddress, room.data(), room.size(), outAddress, plan);
  // Any other status is a permitted refusal. A successful plan must move at least the bytes a jump
  // takes up, and no more than the routine has.
  if (status == intercept::Status::ok &&
      (plan.size > room.size() || plan.movedBytes < intercept::kJumpBytes ||
       plan.movedBytes > code.size())) {
    std::fprintf(stderr, "trampoline of %u bytes moving %u\n", plan.size, plan.movedBytes);
    std::abort();
  }
  return 0;
}
