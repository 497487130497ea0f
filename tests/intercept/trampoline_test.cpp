#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "case_name.h"
#include "intercept/trampoline.h"

#ifndef _WIN32
#include <sys/mman.h>

#include <atomic>
#include <set>

#include "intercept/host/controls.h"
#include "intercept/intercept.h"
#include "intercept/registry.h"
#include "threads.h"
#endif

namespace {

using intercept::Status;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kRoutine = 0x10000000;
constexpr std::uint32_t kTrampoline = 0x20000000;

Bytes le32(std::uint32_t value) {
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

Bytes rel32(std::uint32_t from, std::uint32_t to) { return le32(to - from); }

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The jump back from trampoline offset `at` to the routine's byte `to`.
Bytes jumpBack(std::uint32_t at, std::uint32_t to) {
  return join({{0xE9}, rel32(kTrampoline + at + 5, kRoutine + to)});
}

constexpr std::uint32_t kOtherLayer = 0x30000000;  // another hook layer's handler

// A jump from the routine's byte `at` to `to`.
Bytes jumpFrom(std::int32_t at, std::uint32_t to) {
  return join({{0xE9}, rel32(kRoutine + static_cast<std::uint32_t>(at) + 5, to)});
}

struct BuildCase {
  const char* name;
  Bytes routine;
  Status status;
  int moved;          // bytes of the routine moved, or rewritten by the jump
  Bytes trampoline;   // what the trampoline holds
  Bytes above = {};   // readable bytes in front of the routine
  int site = 0;       // where the jump to the handler goes, from the routine's start
};
TEXLIFT_PRINTS_AS_NAME(BuildCase)

const BuildCase kBuilds[] = {
    {"hot_patch_prologue", {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10}, Status::ok, 5,
     join({{0x8B, 0xFF, 0x55, 0x8B, 0xEC}, jumpBack(5, 5)})},
    {"push_ebp_then_long_sub", {0x55, 0x81, 0xEC, 0, 1, 0, 0, 0xC3}, Status::ok, 7,
     join({{0x55, 0x81, 0xEC, 0, 1, 0, 0}, jumpBack(7, 7)})},
    // A moved call pushes the routine's own return address and jumps to its target.
    {"call_rel32_re_aimed", join({{0xE8}, rel32(kRoutine + 5, 0x10001000), {0xC3}}), Status::ok, 5,
     join({{0x68}, le32(kRoutine + 5), {0xE9}, rel32(kTrampoline + 10, 0x10001000)})},
    {"call_after_push_ebp", join({{0x55, 0xE8}, rel32(kRoutine + 6, 0x0FFF0000), {0xC3}}), Status::ok,
     6, join({{0x55, 0x68}, le32(kRoutine + 6), {0xE9}, rel32(kTrampoline + 11, 0x0FFF0000)})},
    {"get_pc_call_pushes_the_routines_address", {0xE8, 0, 0, 0, 0, 0x58, 0xC3}, Status::ok, 5,
     join({{0x68}, le32(kRoutine + 5), jumpBack(5, 5)})},
    {"jcc_rel8_widened", {0x85, 0xC9, 0x74, 0x04, 0x8D, 0x41, 0x01, 0xC3}, Status::ok, 7,
     join({{0x85, 0xC9, 0x0F, 0x84}, rel32(kTrampoline + 8, kRoutine + 8), {0x8D, 0x41, 0x01},
           jumpBack(11, 7)})},
    {"jcc_hint_dropped", {0x3E, 0x74, 0x10, 0x90, 0x90, 0x90}, Status::ok, 5,
     join({{0x0F, 0x84}, rel32(kTrampoline + 6, kRoutine + 0x13), {0x90, 0x90}, jumpBack(8, 5)})},
    {"jcc_rel32_re_aimed", join({{0x0F, 0x85}, rel32(kRoutine + 6, 0x0FFFF000), {0xC3}}), Status::ok, 6,
     join({{0x0F, 0x85}, rel32(kTrampoline + 6, 0x0FFFF000), jumpBack(6, 6)})},
    {"jcc_into_the_moved_bytes_goes_to_the_copy", {0x85, 0xC9, 0x74, 0x00, 0x40, 0x40}, Status::ok, 5,
     join({{0x85, 0xC9, 0x0F, 0x84}, rel32(kTrampoline + 8, kTrampoline + 8), {0x40},
           jumpBack(9, 5)})},
    {"call_through_pointer_moves", {0xFF, 0x15, 1, 2, 3, 4, 0xC3}, Status::ok, 6,
     join({{0xFF, 0x15, 1, 2, 3, 4}, jumpBack(6, 6)})},
    {"leading_ret", {0xC3, 0x90, 0x90, 0x90, 0x90}, Status::endsTooSoon, 0, {}},
    {"leading_ret_imm16", {0xC2, 0x04, 0x00, 0x90, 0x90}, Status::endsTooSoon, 0, {}},
    // A routine that begins with a jump is chained: the trampoline goes where it went.
    {"leading_jmp_rel32_to_another_layer", join({jumpFrom(0, kOtherLayer), {0xC3}}), Status::ok, 5,
     join({{0xE9}, rel32(kTrampoline + 5, kOtherLayer)})},
    {"leading_jmp_rel32_forward", {0xE9, 1, 0, 0, 0, 0x90, 0xC3}, Status::ok, 5,
     join({{0xE9}, rel32(kTrampoline + 5, kRoutine + 6)})},
    {"leading_jmp_rel32_into_the_bytes_it_is_rewritten_into", {0xE9, 0xFD, 0xFF, 0xFF, 0xFF, 0xC3},
     Status::branchedInto, 0, {}},
    // The cell is read at every call, as the other layer leaves it.
    {"indirect_jump_copied", {0xFF, 0x25, 1, 2, 3, 4}, Status::ok, 6, {0xFF, 0x25, 1, 2, 3, 4}},
    {"hot_patch_form_rewrites_the_long_jump_above", {0xEB, 0xF9, 0x55, 0x8B, 0xEC, 0xC3}, Status::ok,
     5, join({{0xE9}, rel32(kTrampoline + 5, kOtherLayer)}), jumpFrom(-5, kOtherLayer), -5},
    {"hot_patch_long_jump_back_to_the_short_one", {0xEB, 0xF9, 0x55, 0x8B, 0xEC, 0xC3},
     Status::branchedInto, 0, {}, jumpFrom(-5, kRoutine), -5},
    // The bytes after a short jump back may be the other layer's way back into the routine.
    {"short_jump_back_without_the_padding_readable", {0xEB, 0xF9, 0x55, 0x8B, 0xEC, 0xC3},
     Status::endsTooSoon, 0, {}},
    {"short_jump_back_to_no_long_jump", {0xEB, 0xF9, 0x55, 0x8B, 0xEC, 0xC3}, Status::endsTooSoon, 0,
     {}, {0x90, 0x90, 0x90, 0x90, 0x90}},
    {"short_jump_forward_to_a_long_jump", join({{0xEB, 0x03, 0xCC, 0xCC, 0xCC}, jumpFrom(5, kOtherLayer)}),
     Status::ok, 5, join({{0xE9}, rel32(kTrampoline + 5, kOtherLayer)}), {}, 5},
    {"short_jump_to_an_indirect_jump", {0xEB, 0x00, 0xFF, 0x25, 1, 2, 3, 4}, Status::ok, 6,
     {0xFF, 0x25, 1, 2, 3, 4}, {}, 2},
    {"short_jump_forward_over_the_rewritten_bytes", {0xEB, 0x03, 0x90, 0x90, 0x90}, Status::ok, 5,
     join({{0xE9}, rel32(kTrampoline + 5, kRoutine + 5)})},
    {"short_jump_into_the_rewritten_bytes", {0xEB, 0x01, 0x90, 0x90, 0x90, 0x90}, Status::branchedInto,
     0, {}},
    {"short_jump_forward_then_a_branch_back_into_the_rewritten_bytes",
     {0xEB, 0x03, 0x90, 0x90, 0x90, 0x75, 0xFB, 0xC3}, Status::branchedInto, 0, {}},
    {"prefixed_jump", {0x3E, 0xEB, 0x03, 0x90, 0x90, 0x90}, Status::endsTooSoon, 0, {}},
    {"jmp_within_five", {0x55, 0x8B, 0xEC, 0xEB, 0x00, 0x90}, Status::endsTooSoon, 0, {}},
    {"ret_within_five", {0x55, 0x8B, 0xEC, 0xC3, 0x90}, Status::endsTooSoon, 0, {}},
    {"indirect_jump_through_a_register", {0xFF, 0xE0, 0x90, 0x90, 0x90}, Status::endsTooSoon, 0, {}},
    {"loop_refused", {0xE2, 0xFE, 0x90, 0x90, 0x90}, Status::cannotMove, 0, {}},
    {"jecxz_refused", {0x90, 0xE3, 0x02, 0x90, 0x90, 0x90}, Status::cannotMove, 0, {}},
    {"short_call_returns_inside_the_jump", {0x55, 0xFF, 0xD0, 0x90, 0x90}, Status::cannotMove, 0, {}},
    {"undecodable", {0x0F, 0x0F, 0xC1, 0x9E, 0x90}, Status::cannotMove, 0, {}},
    {"jcc_into_the_middle_of_an_instruction", {0x74, 0x01, 0x8B, 0xFF, 0x90}, Status::cannotMove, 0, {}},
    {"routine_cut_short", {0x55, 0x8B, 0xEC}, Status::cannotMove, 0, {}},
    // Further on, a branch into the moved bytes would land in the middle of the jump.
    {"loop_back_into_the_moved_bytes", {0x31, 0xC0, 0x40, 0x83, 0xF8, 0x0A, 0x75, 0xFA, 0xC3},
     Status::branchedInto, 0, {}},
    {"jmp_rel8_back", {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10, 0xEB, 0xF9}, Status::branchedInto, 0, {}},
    {"jmp_rel32_back", join({{0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10, 0xE9}, rel32(kRoutine + 11, kRoutine + 3)}),
     Status::branchedInto, 0, {}},
    {"call_back", join({{0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10, 0xE8}, rel32(kRoutine + 11, kRoutine + 1)}),
     Status::branchedInto, 0, {}},
    {"loop_instruction_back", {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x41, 0xE2, 0xF9, 0xC3},
     Status::branchedInto, 0, {}},
    {"jcc_rel32_back_to_the_last_moved_byte",
     join({{0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x0F, 0x85}, rel32(kRoutine + 11, kRoutine + 4), {0xC3}}),
     Status::branchedInto, 0, {}},
    {"short_branch_from_as_far_as_it_reaches",
     join({{0x8B, 0xFF, 0x55, 0x8B, 0xEC}, Bytes(122, 0x90), {0x75, 0x80, 0xC3}}),
     Status::branchedInto, 0, {}},
    {"loop_back_to_the_start_leads_to_the_handler", {0x31, 0xC0, 0x40, 0x83, 0xF8, 0x0A, 0x75, 0xF8, 0xC3},
     Status::ok, 6, join({{0x31, 0xC0, 0x40, 0x83, 0xF8, 0x0A}, jumpBack(6, 6)})},
    {"loop_back_to_the_first_byte_not_moved", {0x31, 0xC0, 0xB9, 0x0A, 0, 0, 0, 0x40, 0xE2, 0xFD, 0xC3},
     Status::ok, 7, join({{0x31, 0xC0, 0xB9, 0x0A, 0, 0, 0}, jumpBack(7, 7)})},
    {"bytes_after_a_ret_are_not_read_as_code", {0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10, 0xC3, 0x75, 0xF8},
     Status::ok, 6, join({{0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10}, jumpBack(6, 6)})},
};

class TrampolineBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(TrampolineBuild, MovesWholeInstructionsAndJumpsBack) {
  const BuildCase& c = GetParam();
  // Exactly as long as given, so reading past it is caught.
  const Bytes code = join({c.above, c.routine});
  const std::uint8_t* routine = code.data() + c.above.size();
  std::uint8_t out[intercept::kTrampolineCapacity + 8];
  std::memset(out, 0xCC, sizeof out);
  intercept::TrampolinePlan plan;
  const Status status =
      intercept::buildTrampoline(routine, c.routine.size(), kRoutine, out, intercept::kTrampolineCapacity,
                                 kTrampoline, plan, c.above.size());
  ASSERT_EQ(status, c.status) << intercept::describe(status);
  for (std::size_t i = intercept::kTrampolineCapacity; i < sizeof out; ++i) {
    EXPECT_EQ(out[i], 0xCC) << "written past the trampoline's room at " << i;
  }
  if (status != Status::ok) return;
  EXPECT_EQ(plan.movedBytes, c.moved);
  EXPECT_EQ(plan.siteOffset, c.site);
  EXPECT_EQ(Bytes(out, out + plan.size), c.trampoline);
}

INSTANTIATE_TEST_SUITE_P(Trampoline, TrampolineBuild, ::testing::ValuesIn(kBuilds),
                         testing_support::CaseName());

TEST(Trampoline, MapsEveryMovedInstructionForThreadsCaughtInside) {
  const Bytes routine = {0x8B, 0xFF, 0x74, 0x02, 0x55, 0x8B, 0xEC};
  std::uint8_t out[intercept::kTrampolineCapacity];
  intercept::TrampolinePlan plan;
  ASSERT_EQ(intercept::buildTrampoline(routine.data(), routine.size(), kRoutine, out, sizeof out,
                                       kTrampoline, plan),
            Status::ok);
  ASSERT_EQ(plan.instructions, 3);
  const int routineOffsets[] = {0, 2, 4};
  const int trampolineOffsets[] = {0, 2, 8};  // the jcc grew from 2 bytes to 6
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(plan.routineOffset[i], routineOffsets[i]);
    EXPECT_EQ(plan.trampolineOffset[i], trampolineOffsets[i]);
  }
}

TEST(Trampoline, TooLittleRoomIsRefusedWithoutWritingPastIt) {
  const Bytes routine = {0x8B, 0xFF, 0x55, 0x8B, 0xEC};
  std::uint8_t out[16];
  std::memset(out, 0xCC, sizeof out);
  intercept::TrampolinePlan plan;
  EXPECT_EQ(intercept::buildTrampoline(routine.data(), routine.size(), kRoutine, out, 9, kTrampoline,
                                       plan),
            Status::cannotMove);
  for (std::uint8_t b : out) EXPECT_EQ(b, 0xCC);
}

TEST(Trampoline, AddressesWrapAroundTheTopOfMemory) {
  const std::uint32_t routineAt = 0xFFFFFFF0;
  const Bytes routine = join({{0xE8}, rel32(routineAt + 5, 0x00000100)});
  std::uint8_t out[intercept::kTrampolineCapacity];
  intercept::TrampolinePlan plan;
  ASSERT_EQ(intercept::buildTrampoline(routine.data(), routine.size(), routineAt, out, sizeof out,
                                       0x00001000, plan),
            Status::ok);
  EXPECT_EQ(Bytes(out, out + plan.size),
            join({{0x68}, le32(routineAt + 5), {0xE9}, rel32(0x00001000 + 10, 0x00000100)}));
}

}  // namespace

// --- Installs on the host: the kit's own logic over its host stand-ins, which write plain
// memory below 4 GiB and hold no threads; on Windows the live tests do it on real code -----
#ifndef _WIN32
namespace {

// Memory that is never reused: the kit's registry remembers routines by their address.
std::uint8_t* freshMemory(std::size_t bytes) {
  static std::uint8_t* arena = [] {
    void* memory = mmap(nullptr, 64 << 20, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
    return memory == MAP_FAILED ? nullptr : static_cast<std::uint8_t*>(memory);
  }();
  static std::atomic<std::size_t> used{0};
  std::uint8_t* const at = arena + used.fetch_add(bytes);
  std::memset(at, 0xCC, bytes);
  return at;
}

constexpr std::size_t kAbove = 32;  // padding in front of each routine

// A routine with its padding above and room behind it for everything the kit reads.
std::uint8_t* hostRoutine(const Bytes& code, const Bytes& above = {}) {
  std::uint8_t* const at = freshMemory(kAbove + 256) + kAbove;
  std::copy(above.begin(), above.end(), at - above.size());
  std::copy(code.begin(), code.end(), at);
  return at;
}

void* hostHandler() { return freshMemory(16); }

std::uint32_t at32(const void* p) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(p)); }
Bytes hostJump(const std::uint8_t* from, const void* to) {
  return join({{0xE9}, rel32(at32(from) + 5, at32(to))});
}
Bytes bytesAt(const std::uint8_t* at, std::size_t size) { return Bytes(at, at + size); }

const Bytes kHotPatchPrologue = {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x83, 0xEC, 0x10, 0xC3};

// Another layer's hook, as the kit meets it: the form, and where it must write its jump.
struct ChainCase {
  const char* name;
  int site;  // from the routine's start
  Bytes (*routine)(const std::uint8_t* at);  // the routine's bytes, knowing where it lies
  bool hotPatch = false;  // the other layer's long jump in the 5 bytes above
  int cellAt = -1;        // where the routine holds a cell's address that leads to the other layer
};
TEXLIFT_PRINTS_AS_NAME(ChainCase)

void* otherLayer() {
  static void* const layer = hostHandler();
  return layer;
}

const ChainCase kChains[] = {
    {"long_jump", 0, [](const std::uint8_t* at) { return join({hostJump(at, otherLayer()), {0xC3}}); }},
    {"hot_patch", -5, [](const std::uint8_t*) { return Bytes{0xEB, 0xF9, 0x55, 0x8B, 0xEC, 0xC3}; },
     true},
    {"short_jump_to_a_long_jump", 5,
     [](const std::uint8_t* at) {
       return join({{0xEB, 0x03, 0x90, 0x90, 0x90}, hostJump(at + 5, otherLayer())});
     }},
    // An indirect jump at the target itself is followed, not chained: see the live tests.
    {"short_jump_to_an_indirect_jump", 2,
     [](const std::uint8_t*) { return Bytes{0xEB, 0x00, 0xFF, 0x25, 0, 0, 0, 0, 0xC3}; }, false, 4},
};

class InstallChained : public ::testing::TestWithParam<ChainCase> {};

// Only the site changes, into a jump to the handler; the trampoline goes where it went.
TEST_P(InstallChained, RewritesTheJumpThatLeadsAway) {
  const ChainCase& c = GetParam();
  std::uint8_t* const at = freshMemory(kAbove + 256) + kAbove;
  Bytes code = c.routine(at);
  if (c.cellAt >= 0) {
    auto* cell = reinterpret_cast<std::uint32_t*>(freshMemory(8));
    *cell = at32(otherLayer());
    const Bytes address = rel32(0, at32(cell));
    std::copy(address.begin(), address.end(), code.begin() + c.cellAt);
  }
  const Bytes above = c.hotPatch ? hostJump(at - 5, otherLayer()) : Bytes{};
  std::copy(above.begin(), above.end(), at - above.size());
  std::copy(code.begin(), code.end(), at);
  const Bytes before = bytesAt(at - kAbove, kAbove + code.size());

  void* const handler = hostHandler();
  void* trampoline = nullptr;
  ASSERT_EQ(intercept::install(at, handler, &trampoline), Status::ok);
  ASSERT_NE(trampoline, nullptr);
  Bytes expected = before;
  const Bytes jump = hostJump(at + c.site, handler);
  std::copy(jump.begin(), jump.end(), expected.begin() + static_cast<std::ptrdiff_t>(kAbove) + c.site);
  EXPECT_EQ(bytesAt(at - kAbove, expected.size()), expected);
  const auto* t = static_cast<const std::uint8_t*>(trampoline);
  if (c.cellAt >= 0) {
    EXPECT_EQ(bytesAt(t, 6), bytesAt(before.data() + kAbove + c.site, 6))
        << "the jump through the cell, as it was";
  } else {
    EXPECT_EQ(bytesAt(t, 5), hostJump(t, otherLayer()));
  }
}

INSTANTIATE_TEST_SUITE_P(Install, InstallChained, ::testing::ValuesIn(kChains),
                         testing_support::CaseName());

TEST(Install, ARoutineIsRewrittenOnceHoweverOftenItIsAskedFor) {
  std::uint8_t* const routine = hostRoutine(kHotPatchPrologue);
  // A forwarder to it: FF 25 through a cell.
  auto* cell = reinterpret_cast<std::uint32_t*>(freshMemory(8));
  *cell = at32(routine);
  std::uint8_t* const thunk = hostRoutine(join({{0xFF, 0x25}, rel32(0, at32(cell))}));
  void* const handler = hostHandler();
  void* first = nullptr;
  ASSERT_EQ(intercept::install(routine, handler, &first), Status::ok);
  const Bytes rewritten = bytesAt(routine, 16);
  const long holds = intercept::host::threadHolds();

  void* again = nullptr;
  EXPECT_EQ(intercept::install(routine, handler, &again), Status::ok);
  EXPECT_EQ(again, first) << "the same trampoline, not a second layer over our own jump";
  void* throughThunk = nullptr;
  EXPECT_EQ(intercept::install(thunk, handler, &throughThunk), Status::ok);
  EXPECT_EQ(throughThunk, first) << "the routine the forwarder leads to is the same routine";
  void* other = reinterpret_cast<void*>(0x1234);
  EXPECT_EQ(intercept::install(routine, hostHandler(), &other), Status::taken);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(bytesAt(routine, 16), rewritten);
  EXPECT_EQ(intercept::host::threadHolds(), holds) << "nothing more was written";

  const intercept::Interception found = intercept::find(thunk);
  EXPECT_TRUE(found.known);
  EXPECT_EQ(found.status, Status::ok);
  EXPECT_EQ(found.handler, handler);
  EXPECT_EQ(found.trampoline, first);
  EXPECT_FALSE(intercept::find(hostRoutine(kHotPatchPrologue)).known);
}

TEST(Install, ARefusalForTheRoutinesBytesIsFinal) {
  std::uint8_t* const routine = hostRoutine({0xC3, 0x90, 0x90, 0x90, 0x90, 0x90});
  void* const handler = hostHandler();
  void* slot = nullptr;
  ASSERT_EQ(intercept::install(routine, handler, &slot), Status::endsTooSoon);
  // Were the code read again, it would now be taken.
  std::memcpy(routine, kHotPatchPrologue.data(), kHotPatchPrologue.size());
  const long holds = intercept::host::threadHolds();
  EXPECT_EQ(intercept::install(routine, handler, &slot), Status::endsTooSoon);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(bytesAt(routine, kHotPatchPrologue.size()), kHotPatchPrologue);
  EXPECT_EQ(intercept::host::threadHolds(), holds);
  EXPECT_EQ(intercept::find(routine).status, Status::endsTooSoon);
}

TEST(Install, ARefusalOfTheMomentIsTriedAgain) {
  std::uint8_t* const routine = hostRoutine(kHotPatchPrologue);
  void* const handler = hostHandler();
  void* slot = reinterpret_cast<void*>(0x1234);
  intercept::host::failThreadHolds(1);
  ASSERT_EQ(intercept::install(routine, handler, &slot), Status::threadsNotHeld);
  EXPECT_EQ(slot, nullptr);
  EXPECT_EQ(bytesAt(routine, kHotPatchPrologue.size()), kHotPatchPrologue);
  const intercept::Interception refused = intercept::find(routine);
  EXPECT_EQ(refused.status, Status::threadsNotHeld);
  EXPECT_EQ(refused.trampoline, nullptr);
  ASSERT_EQ(intercept::install(routine, handler, &slot), Status::ok);
  EXPECT_NE(slot, nullptr);
  EXPECT_EQ(bytesAt(routine, 5), hostJump(routine, handler));
}

// A module unloaded, and another loaded where it lay: the kit forgets the first module's
// routines, whatever it answered for them, and reads the second's afresh.
TEST(Forget, AnotherModuleWhereAnUnloadedOneLayIsInterceptedAfresh) {
  std::uint8_t* const module = freshMemory(0x400);
  std::uint8_t* const routine = module + 0x40;
  std::uint8_t* const refused = module + 0x140;
  // Two forwarders, FF 25 through a cell of the module, to a routine of another module.
  std::uint8_t* const forwarders[2] = {module + 0x240, module + 0x280};
  auto* const cell = reinterpret_cast<std::uint32_t*>(module + 0x3F0);
  std::uint8_t* const elsewhere = hostRoutine(kHotPatchPrologue);
  const auto load = [&] {
    std::copy(kHotPatchPrologue.begin(), kHotPatchPrologue.end(), routine);
    *refused = 0xC3;
    const Bytes jump = join({{0xFF, 0x25}, rel32(0, at32(cell))});
    for (std::uint8_t* forwarder : forwarders) std::copy(jump.begin(), jump.end(), forwarder);
    *cell = at32(elsewhere);
  };
  load();
  const std::size_t recordsBefore = intercept::detail::recordCount();
  void* const handler = hostHandler();
  void* slots[4] = {};
  ASSERT_EQ(intercept::install(routine, handler, &slots[0]), Status::ok);
  ASSERT_EQ(intercept::install(refused, handler, &slots[1]), Status::endsTooSoon);
  ASSERT_EQ(intercept::install(forwarders[0], handler, &slots[2]), Status::ok);
  ASSERT_EQ(intercept::install(forwarders[1], handler, &slots[3]), Status::ok);

  EXPECT_EQ(intercept::forget(module, 0x400), Status::ok);
  EXPECT_FALSE(intercept::find(routine).known);
  EXPECT_FALSE(intercept::find(refused).known) << "a final refusal goes with the code";
  EXPECT_FALSE(intercept::find(forwarders[0]).known);
  EXPECT_FALSE(intercept::find(forwarders[1]).known);
  EXPECT_EQ(intercept::find(elsewhere).trampoline, slots[2])
      << "the routine the forwarders led to keeps its jump, and the kit knows it";
  EXPECT_EQ(intercept::detail::recordCount(), recordsBefore + 1)
      << "nothing else is held: the registry does not grow with each module loaded again";

  // The next module's code at the same addresses; this time the refused one can be moved.
  load();
  std::copy(kHotPatchPrologue.begin(), kHotPatchPrologue.end(), refused);
  void* const otherHandler = hostHandler();
  void* again[3] = {};
  ASSERT_EQ(intercept::install(routine, otherHandler, &again[0]), Status::ok)
      << "not taken by the unloaded module's handler";
  EXPECT_NE(again[0], slots[0]);
  EXPECT_EQ(bytesAt(routine, 5), hostJump(routine, otherHandler));
  const auto* trampoline = static_cast<const std::uint8_t*>(again[0]);
  EXPECT_EQ(bytesAt(trampoline, 10),
            join({bytesAt(kHotPatchPrologue.data(), 5), hostJump(trampoline + 5, routine + 5)}));
  EXPECT_EQ(intercept::install(refused, otherHandler, &again[1]), Status::ok);
  EXPECT_EQ(intercept::install(forwarders[0], handler, &again[2]), Status::ok);
  EXPECT_EQ(again[2], slots[2]);

  EXPECT_EQ(intercept::forget(reinterpret_cast<void*>(UINTPTR_MAX - 3), 8), Status::badRange);
  EXPECT_TRUE(intercept::find(routine).known);
}

// --- Many routines as one step ---

struct Batch {
  std::vector<std::uint8_t*> routines;
  std::vector<void*> handlers;
  std::vector<void*> slots;
  std::vector<intercept::Request> requests;
};
Batch* watched = nullptr;
int slotsEmptyWhileHeld = 0;
int routinesRewrittenWhileHeld = 0;

void lookAtTheBatch() {
  for (std::size_t i = 0; i < watched->routines.size(); ++i) {
    slotsEmptyWhileHeld += watched->slots[i] == nullptr;
    routinesRewrittenWhileHeld += watched->routines[i][0] == 0xE9;
  }
}

TEST(InstallMany, SeventeenRoutinesWithOneHoldOfTheThreads) {
  Batch batch;
  batch.slots.resize(17);
  for (int i = 0; i < 17; ++i) {
    batch.routines.push_back(hostRoutine(kHotPatchPrologue));
    batch.handlers.push_back(hostHandler());
  }
  for (int i = 0; i < 17; ++i) {
    batch.requests.push_back({batch.routines[i], batch.handlers[i], &batch.slots[i]});
  }
  watched = &batch;
  slotsEmptyWhileHeld = routinesRewrittenWhileHeld = 0;
  intercept::host::whileHeld(&lookAtTheBatch);
  const long holds = intercept::host::threadHolds();
  intercept::installMany(batch.requests);
  intercept::host::whileHeld(nullptr);
  EXPECT_EQ(intercept::host::threadHolds(), holds + 1);
  EXPECT_EQ(slotsEmptyWhileHeld, 0) << "every trampoline is stored before any jump is written";
  EXPECT_EQ(routinesRewrittenWhileHeld, 0);
  std::set<void*> trampolines;
  for (int i = 0; i < 17; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(batch.requests[i].status, Status::ok);
    EXPECT_EQ(bytesAt(batch.routines[i], 5), hostJump(batch.routines[i], batch.handlers[i]));
    EXPECT_EQ(intercept::find(batch.routines[i]).trampoline, batch.slots[i]);
    trampolines.insert(batch.slots[i]);
  }
  EXPECT_EQ(trampolines.size(), 17u);
}

TEST(InstallMany, EachRequestHasItsOwnAnswer) {
  std::uint8_t* const fine = hostRoutine(kHotPatchPrologue);
  std::uint8_t* const refused = hostRoutine({0xC3, 0x90, 0x90, 0x90, 0x90});
  std::uint8_t* const known = hostRoutine(kHotPatchPrologue);
  void* const handler = hostHandler();
  void* knownSlot = nullptr;
  ASSERT_EQ(intercept::install(known, hostHandler(), &knownSlot), Status::ok);
  void* slots[4] = {};
  intercept::Request requests[4] = {{fine, handler, &slots[0]},
                                    {refused, handler, &slots[1]},
                                    {known, handler, &slots[2]},
                                    {fine, handler, &slots[3]}};
  intercept::installMany(requests);
  EXPECT_EQ(requests[0].status, Status::ok);
  EXPECT_EQ(requests[1].status, Status::endsTooSoon);
  EXPECT_EQ(requests[2].status, Status::taken);
  EXPECT_EQ(requests[3].status, Status::ok) << "the same routine twice in one batch";
  EXPECT_EQ(slots[3], slots[0]);
  EXPECT_EQ(slots[1], nullptr);
  EXPECT_EQ(slots[2], nullptr);
  EXPECT_EQ(bytesAt(fine, 5), hostJump(fine, handler));
}

// Threads installing at once each get trampolines of their own: one trampoline handed out
// twice would hold the other routine's way back.
TEST(InstallThreads, ConcurrentInstallsNeverShareATrampoline) {
  constexpr int kThreads = 8;
  constexpr int kEach = 200;
  std::vector<std::uint8_t*> routines(kThreads * kEach);
  std::vector<void*> slots(kThreads * kEach);
  void* const handler = hostHandler();
  for (std::uint8_t*& routine : routines) routine = hostRoutine(kHotPatchPrologue);
  std::atomic<int> waiting{kThreads};
  testing_support::runThreads(kThreads, [&](int thread) {
    waiting.fetch_sub(1);
    while (waiting.load() > 0) {
    }
    for (int i = 0; i < kEach; ++i) {
      const int n = thread * kEach + i;
      if (i % 2 == 0) {
        intercept::install(routines[n], handler, &slots[n]);
      } else {
        intercept::Request request{routines[n], handler, &slots[n]};
        intercept::installMany({&request, 1});
      }
    }
  });
  std::set<void*> trampolines;
  for (std::size_t n = 0; n < routines.size(); ++n) {
    ASSERT_NE(slots[n], nullptr) << n;
    trampolines.insert(slots[n]);
    const auto* t = static_cast<const std::uint8_t*>(slots[n]);
    const Bytes expected = join({{0x8B, 0xFF, 0x55, 0x8B, 0xEC}, hostJump(t + 5, routines[n] + 5)});
    ASSERT_EQ(bytesAt(t, 10), expected) << "routine " << n << "'s trampoline leads back to it";
  }
  EXPECT_EQ(trampolines.size(), routines.size());
}

}  // namespace
#endif
