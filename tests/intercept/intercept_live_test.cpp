// The kit on real code in a real Windows process: routines built at run time in executable
// memory, intercepted, called directly and through their trampolines.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <vector>

#include "intercept/intercept.h"
#include "threads.h"

namespace {

using intercept::Status;
using Bytes = std::vector<std::uint8_t>;

// Fresh executable memory holding code, with int3 padding around it; never freed, since an
// intercepted routine stays intercepted.
std::uint8_t* routine(const Bytes& code) {
  auto* page = static_cast<std::uint8_t*>(
      VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE));
  std::memset(page, 0xCC, 4096);
  std::memcpy(page + 16, code.data(), code.size());
  FlushInstructionCache(GetCurrentProcess(), page, 4096);
  return page + 16;
}

Bytes rel32(const void* from, const void* to) {
  const auto value = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(to) -
                                                reinterpret_cast<std::uintptr_t>(from));
  return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
          static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
}

Bytes bytesAt(const std::uint8_t* code, std::size_t size) { return Bytes(code, code + size); }

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

void* jumpTarget(const std::uint8_t* code) {
  std::int32_t relative;
  std::memcpy(&relative, code + 1, 4);
  return const_cast<std::uint8_t*>(code) + 5 + relative;
}

// int __stdcall add(int a, int b) with a hot-patch prologue.
const Bytes kHotPatchAdd = {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x8B, 0x45, 0x08,
                            0x03, 0x45, 0x0C, 0x5D, 0xC2, 0x08, 0x00};

using Add = int(__stdcall*)(int, int);
Add addTrampoline = nullptr;
int __stdcall addPlusThousand(int a, int b) { return addTrampoline(a, b) + 1000; }

TEST(InterceptLive, HotPatchPrologue) {
  std::uint8_t* code = routine(kHotPatchAdd);
  const auto add = reinterpret_cast<Add>(code);
  ASSERT_EQ(add(2, 3), 5);
  ASSERT_EQ(intercept::install(code, reinterpret_cast<void*>(&addPlusThousand),
                               reinterpret_cast<void**>(&addTrampoline)),
            Status::ok);
  ASSERT_NE(addTrampoline, nullptr);
  EXPECT_EQ(code[0], 0xE9);
  EXPECT_EQ(jumpTarget(code), reinterpret_cast<void*>(&addPlusThousand));
  EXPECT_EQ(bytesAt(code + 5, 10), Bytes(kHotPatchAdd.begin() + 5, kHotPatchAdd.end()))
      << "only the first 5 bytes change";
  EXPECT_EQ(add(2, 3), 1005) << "the routine now runs the handler";
  EXPECT_EQ(addTrampoline(2, 3), 5) << "the trampoline runs the untouched routine";
  EXPECT_EQ(addTrampoline(-7, 7), 0);
}

Add thunkTrampoline = nullptr;
int __stdcall thunkHandler(int a, int b) { return thunkTrampoline(a, b) * 100; }

TEST(InterceptLive, IndirectJumpIsFollowedOnce) {
  std::uint8_t* add = routine(kHotPatchAdd);
  void** cell = static_cast<void**>(
      VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  *cell = add;
  Bytes thunkCode = {0xFF, 0x25};
  const auto cellAddress = reinterpret_cast<std::uintptr_t>(cell);
  for (int i = 0; i < 4; ++i) thunkCode.push_back(static_cast<std::uint8_t>(cellAddress >> (8 * i)));
  std::uint8_t* thunk = routine(thunkCode);
  ASSERT_EQ(intercept::install(thunk, reinterpret_cast<void*>(&thunkHandler),
                               reinterpret_cast<void**>(&thunkTrampoline)),
            Status::ok);
  EXPECT_EQ(bytesAt(thunk, 6), thunkCode) << "the jump through the pointer is left alone";
  EXPECT_EQ(add[0], 0xE9) << "its destination is rewritten";
  EXPECT_EQ(reinterpret_cast<Add>(thunk)(2, 3), 500);
  EXPECT_EQ(thunkTrampoline(2, 3), 5);
}

// --- Another hook layer got there first -----------------------------------------------------

// Each layer notes that it ran; the other layer multiplies by 10, ours adds 1000.
char order[8];
int noted = 0;
void note(char layer) {
  if (noted < 7) order[noted++] = layer;
  order[noted] = 0;
}
void forget() {
  noted = 0;
  order[0] = 0;
}
Add otherTrampoline = nullptr;
int __stdcall otherLayer(int a, int b) {
  note('O');
  return otherTrampoline(a, b) * 10;
}
Add ourTrampoline = nullptr;
int __stdcall ourLayer(int a, int b) {
  note('T');
  return ourTrampoline(a, b) + 1000;
}

void put(std::uint8_t* at, const Bytes& bytes) {
  DWORD previous;
  VirtualProtect(at, bytes.size(), PAGE_EXECUTE_READWRITE, &previous);
  std::memcpy(at, bytes.data(), bytes.size());
  FlushInstructionCache(GetCurrentProcess(), at, bytes.size());
}
Bytes jumpTo(const std::uint8_t* from, const void* to) {
  return join({{0xE9}, rel32(from + 5, to)});
}
Bytes le32(const void* p) { return rel32(nullptr, p); }
// FF 25 through a fresh cell that holds to.
Bytes throughCell(const void* to) {
  auto** cell = static_cast<void**>(
      VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  *cell = const_cast<void*>(to);
  return join({{0xFF, 0x25}, le32(cell)});
}

// The other layer's usual hook: a jump over the routine's first 5 bytes, its trampoline the
// moved prologue and a jump back.
void hookWithALongJump(std::uint8_t* add) {
  std::uint8_t* back = routine(join({Bytes(kHotPatchAdd.begin(), kHotPatchAdd.begin() + 5), {}}));
  put(back + 5, jumpTo(back + 5, add + 5));
  otherTrampoline = reinterpret_cast<Add>(back);
  put(add, jumpTo(add, reinterpret_cast<void*>(&otherLayer)));
}

struct ChainCase {
  const char* name;
  // Builds the routine as the other layer left it, and gives the address to intercept.
  std::uint8_t* (*build)();
  const char* order;  // the layers a call of it runs through
  int result;         // of a call with 2 and 3
};

const ChainCase kChains[] = {
    {"a long jump over the first 5 bytes",
     [] {
       std::uint8_t* add = routine(kHotPatchAdd);
       hookWithALongJump(add);
       return add;
     },
     "TO", 1050},
    // The other layer's trampoline goes on after the 2-byte mov edi, edi.
    {"the hot-patch form",
     [] {
       std::uint8_t* add = routine(kHotPatchAdd);
       otherTrampoline = reinterpret_cast<Add>(add + 2);
       put(add - 5, jumpTo(add - 5, reinterpret_cast<void*>(&otherLayer)));
       put(add, {0xEB, 0xF9});
       return add;
     },
     "TO", 1050},
    {"a forwarder through a cell to a hooked routine",
     [] {
       std::uint8_t* add = routine(kHotPatchAdd);
       hookWithALongJump(add);
       return routine(throughCell(add));
     },
     "TO", 1050},
    {"a forwarder to a forwarder to the other layer",
     [] {
       otherTrampoline = reinterpret_cast<Add>(routine(kHotPatchAdd));
       std::uint8_t* second = routine(throughCell(reinterpret_cast<void*>(&otherLayer)));
       return routine(throughCell(second));
     },
     "TO", 1050},
    {"a short jump to the other layer's long jump",
     [] {
       otherTrampoline = reinterpret_cast<Add>(routine(kHotPatchAdd));
       std::uint8_t* code = routine({0xEB, 0x03, 0xCC, 0xCC, 0xCC});
       put(code + 5, jumpTo(code + 5, reinterpret_cast<void*>(&otherLayer)));
       return code;
     },
     "TO", 1050},
    {"a short jump over padding, no other layer",
     [] {
       return routine(join({{0xEB, 0x03, 0xCC, 0xCC, 0xCC},
                            Bytes(kHotPatchAdd.begin() + 2, kHotPatchAdd.end())}));
     },
     "T", 1005},
};

// Ours runs first, then the other layer, then the routine, and the result comes back
// through both; our trampoline runs the other layer and the routine.
TEST(InterceptLive, ARoutineAnotherLayerHookedFirstIsChained) {
  for (const ChainCase& c : kChains) {
    SCOPED_TRACE(c.name);
    std::uint8_t* target = c.build();
    const auto call = reinterpret_cast<Add>(target);
    ourTrampoline = nullptr;
    ASSERT_EQ(intercept::install(target, reinterpret_cast<void*>(&ourLayer),
                                 reinterpret_cast<void**>(&ourTrampoline)),
              Status::ok);
    forget();
    EXPECT_EQ(call(2, 3), c.result);
    EXPECT_STREQ(order, c.order);
    forget();
    EXPECT_EQ(ourTrampoline(2, 3), c.result - 1000);
    EXPECT_STREQ(order, c.order + 1);
  }
}

// Asked again, the kit answers from its registry: no second layer over its own jump.
TEST(InterceptLive, ARoutineAskedForTwiceIsInterceptedOnce) {
  std::uint8_t* code = routine(kHotPatchAdd);
  void* first = nullptr;
  void* again = nullptr;
  ASSERT_EQ(intercept::install(code, reinterpret_cast<void*>(&ourLayer), &first), Status::ok);
  ourTrampoline = reinterpret_cast<Add>(first);
  ASSERT_EQ(intercept::install(code, reinterpret_cast<void*>(&ourLayer), &again), Status::ok);
  EXPECT_EQ(again, first);
  forget();
  EXPECT_EQ(reinterpret_cast<Add>(code)(2, 3), 1005);
  EXPECT_STREQ(order, "T");
  EXPECT_EQ(intercept::find(code).trampoline, first);
}

using Unary = int(__stdcall*)(int);
Unary callTrampoline = nullptr;
int __stdcall callHandler(int x) { return callTrampoline(x) * 10; }

TEST(InterceptLive, CallRel32InTheFirstFiveBytes) {
  std::uint8_t* seven = routine({0xB8, 0x07, 0x00, 0x00, 0x00, 0xC3});  // mov eax, 7; ret
  std::uint8_t* code = routine({0x90, 0x90, 0x90, 0x90, 0x90, 0x90});
  // call seven; add eax, [esp+4]; ret 4
  Bytes body = {0xE8};
  const Bytes displacement = rel32(code + 5, seven);
  body.insert(body.end(), displacement.begin(), displacement.end());
  body.insert(body.end(), {0x03, 0x44, 0x24, 0x04, 0xC2, 0x04, 0x00});
  DWORD previous;
  VirtualProtect(code, body.size(), PAGE_EXECUTE_READWRITE, &previous);
  std::memcpy(code, body.data(), body.size());
  FlushInstructionCache(GetCurrentProcess(), code, body.size());
  const auto f = reinterpret_cast<Unary>(code);
  ASSERT_EQ(f(5), 12);
  ASSERT_EQ(intercept::install(code, reinterpret_cast<void*>(&callHandler),
                               reinterpret_cast<void**>(&callTrampoline)),
            Status::ok);
  EXPECT_EQ(f(5), 120);
  EXPECT_EQ(callTrampoline(5), 12) << "the moved call still reaches its routine";
}

using Fast = int(__fastcall*)(int);
Fast jccTrampoline = nullptr;
int __fastcall jccHandler(int x) { return jccTrampoline(x) + 1000; }

TEST(InterceptLive, ConditionalJumpInTheFirstFiveBytes) {
  // test ecx, ecx; jz +4; lea eax, [ecx+1]; ret; mov eax, 99; ret
  const Bytes code = {0x85, 0xC9, 0x74, 0x04, 0x8D, 0x41, 0x01, 0xC3,
                      0xB8, 0x63, 0x00, 0x00, 0x00, 0xC3};
  std::uint8_t* at = routine(code);
  const auto f = reinterpret_cast<Fast>(at);
  ASSERT_EQ(f(0), 99);
  ASSERT_EQ(f(5), 6);
  ASSERT_EQ(intercept::install(at, reinterpret_cast<void*>(&jccHandler),
                               reinterpret_cast<void**>(&jccTrampoline)),
            Status::ok);
  EXPECT_EQ(f(0), 1099);
  EXPECT_EQ(f(5), 1006);
  EXPECT_EQ(jccTrampoline(0), 99) << "the widened jump is taken to the same place";
  EXPECT_EQ(jccTrampoline(5), 6);
}

int __stdcall neverRuns(int, int) { return -1; }

struct RefusedCase {
  const char* name;
  Bytes code;
  Status status;
};

TEST(InterceptLive, RoutinesThatCannotBeMovedAreLeftAlone) {
  const RefusedCase cases[] = {
      {"leading ret", {0xC3, 0x90, 0x90, 0x90, 0x90, 0x90}, Status::endsTooSoon},
      {"short jmp back to no long jump", {0xEB, 0xF9, 0x55, 0x8B, 0xEC, 0xC3}, Status::endsTooSoon},
      {"jmp rel32 into its own bytes", {0xE9, 0xFD, 0xFF, 0xFF, 0xFF, 0xC3}, Status::branchedInto},
      {"loop", {0xE2, 0xFE, 0x90, 0x90, 0x90, 0xC3}, Status::cannotMove},
      // xor eax, eax; inc eax; cmp eax, 10; jne to the inc, inside the jump once written
      {"loop back into the moved bytes", {0x31, 0xC0, 0x40, 0x83, 0xF8, 0x0A, 0x75, 0xFA, 0xC3},
       Status::branchedInto},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint8_t* code = routine(c.code);
    void* slot = reinterpret_cast<void*>(0x1234);
    EXPECT_EQ(intercept::install(code, reinterpret_cast<void*>(&neverRuns), &slot), c.status);
    EXPECT_EQ(slot, nullptr) << "a failed install leaves the slot empty";
    EXPECT_EQ(bytesAt(code, c.code.size()), c.code) << "and the routine unchanged";
  }
}

using Nullary = int (*)();
int minusOne() { return -1; }

TEST(InterceptLive, LoopBackToTheFirstByteNotMoved) {
  // xor eax, eax; mov ecx, 10; inc eax; loop to the inc; ret
  std::uint8_t* code = routine({0x31, 0xC0, 0xB9, 0x0A, 0x00, 0x00, 0x00, 0x40, 0xE2, 0xFD, 0xC3});
  void* slot = nullptr;
  ASSERT_EQ(intercept::install(code, reinterpret_cast<void*>(&minusOne), &slot), Status::ok);
  EXPECT_EQ(reinterpret_cast<Nullary>(code)(), -1);
  EXPECT_EQ(reinterpret_cast<Nullary>(slot)(), 10) << "the loop runs in the routine, after the jump";
}

// Code that reads the return address of a moved call finds the routine's, not the
// trampoline's: both routines below return their own start.
TEST(InterceptLive, MovedCallPushesTheRoutinesOwnAddress) {
  std::uint8_t* readReturnAddress = routine({0x8B, 0x04, 0x24, 0xC3});  // mov eax, [esp]; ret
  std::uint8_t* getPc = routine({0xE8, 0x00, 0x00, 0x00, 0x00,  // call $+5
                                 0x58, 0x83, 0xE8, 0x05, 0xC3});  // pop eax; sub eax, 5; ret
  std::uint8_t* thunked = routine({0xE8, 0, 0, 0, 0, 0x83, 0xE8, 0x05, 0xC3});  // sub eax, 5; ret
  const Bytes toThunk = rel32(thunked + 5, readReturnAddress);
  std::memcpy(thunked + 1, toThunk.data(), toThunk.size());
  FlushInstructionCache(GetCurrentProcess(), thunked, 5);
  const std::pair<const char*, std::uint8_t*> cases[] = {{"call $+5", getPc},
                                                         {"call a get-PC thunk", thunked}};
  for (const auto& [name, code] : cases) {
    SCOPED_TRACE(name);
    const int own = static_cast<int>(reinterpret_cast<std::intptr_t>(code));
    ASSERT_EQ(reinterpret_cast<Nullary>(code)(), own);
    void* slot = nullptr;
    ASSERT_EQ(intercept::install(code, reinterpret_cast<void*>(&minusOne), &slot), Status::ok);
    EXPECT_EQ(reinterpret_cast<Nullary>(code)(), -1);
    EXPECT_EQ(reinterpret_cast<Nullary>(slot)(), own) << "the trampoline's address was pushed";
  }
}

TEST(InterceptLive, UnreadableCodeIsRefused) {
  void* page = VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_NOACCESS);
  void* slot = nullptr;
  EXPECT_EQ(intercept::install(page, reinterpret_cast<void*>(&neverRuns), &slot),
            Status::unreadable);
  EXPECT_EQ(slot, nullptr);
  std::uint8_t* code = routine(kHotPatchAdd);
  EXPECT_EQ(intercept::install(code, page, &slot), Status::unreadable);
  EXPECT_EQ(bytesAt(code, kHotPatchAdd.size()), kHotPatchAdd);
}

// --- A thread calls the routine in a tight loop while it is intercepted ---------------------

Nullary hammerTrampoline = nullptr;
// Entered with an empty slot, the handler says so instead of calling through null.
int hammerHandler() {
  const Nullary original = hammerTrampoline;
  return original == nullptr ? -1 : original() + 1;
}

struct Hammer {
  Nullary target;
  volatile LONG stop = 0;
  volatile LONG calls = 0;
  volatile LONG intercepted = 0;
  volatile LONG wrong = 0;
};

DWORD WINAPI hammer(void* argument) {
  auto* h = static_cast<Hammer*>(argument);
  while (!h->stop) {
    const int result = h->target();
    if (result == 2) InterlockedIncrement(&h->intercepted);
    else if (result != 1) InterlockedIncrement(&h->wrong);
    InterlockedIncrement(&h->calls);
  }
  return 0;
}

// One round: a fresh routine, a thread hammering it, the install in the middle of it.
void interceptUnderFire() {
  // mov edi, edi; push ebp; mov ebp, esp; mov eax, 1; pop ebp; ret
  std::uint8_t* code = routine({0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0xB8, 0x01, 0x00, 0x00, 0x00,
                                0x5D, 0xC3});
  Hammer h{reinterpret_cast<Nullary>(code)};
  hammerTrampoline = nullptr;  // each round's slot starts empty, as the module's do
  const HANDLE thread = CreateThread(nullptr, 0, hammer, &h, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  while (h.calls < 200) Sleep(0);
  ASSERT_EQ(intercept::install(code, reinterpret_cast<void*>(&hammerHandler),
                               reinterpret_cast<void**>(&hammerTrampoline)),
            Status::ok);
  const LONG after = h.calls;
  while (h.calls < after + 200) Sleep(0);
  h.stop = 1;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(h.wrong, 0) << "every call lands in the routine or in the handler, whose slot "
                           "is filled before the jump reaches it";
  EXPECT_GT(h.intercepted, 0) << "calls after the install reach the handler";
}

TEST(InterceptLive, InstallWhileAnotherThreadCallsTheRoutine) { interceptUnderFire(); }

TEST(InterceptLive, InstallUnderFireAThousandTimes) {
  for (int round = 0; round < 1000; ++round) {
    SCOPED_TRACE(round);
    interceptUnderFire();
    if (HasFatalFailure() || HasNonfatalFailure()) return;
  }
}

// Seventeen routines as one step, the other threads held once, while a thread calls the
// last of them: its handler never finds its slot empty, and every routine is intercepted.
TEST(InterceptLive, SeventeenRoutinesAsOneStepUnderFire) {
  constexpr int kCount = 17;
  // mov edi, edi; push ebp; mov ebp, esp; mov eax, i; pop ebp; ret
  std::uint8_t* codes[kCount];
  void* slots[kCount] = {};
  intercept::Request requests[kCount];
  for (int i = 0; i < kCount; ++i) {
    codes[i] = routine({0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0xB8, static_cast<std::uint8_t>(i == kCount - 1 ? 1 : 10 + i),
                        0x00, 0x00, 0x00, 0x5D, 0xC3});
    requests[i] = {codes[i], reinterpret_cast<void*>(&minusOne), &slots[i]};
  }
  requests[kCount - 1] = {codes[kCount - 1], reinterpret_cast<void*>(&hammerHandler),
                          reinterpret_cast<void**>(&hammerTrampoline)};
  hammerTrampoline = nullptr;
  Hammer h{reinterpret_cast<Nullary>(codes[kCount - 1])};
  const HANDLE thread = CreateThread(nullptr, 0, hammer, &h, 0, nullptr);
  ASSERT_NE(thread, nullptr);
  while (h.calls < 200) Sleep(0);
  intercept::installMany(requests);
  const LONG after = h.calls;
  while (h.calls < after + 200) Sleep(0);
  h.stop = 1;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  EXPECT_EQ(h.wrong, 0);
  EXPECT_GT(h.intercepted, 0);
  for (int i = 0; i < kCount - 1; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(requests[i].status, Status::ok);
    EXPECT_EQ(reinterpret_cast<Nullary>(codes[i])(), -1);
    EXPECT_EQ(reinterpret_cast<Nullary>(slots[i])(), 10 + i);
  }
  EXPECT_EQ(requests[kCount - 1].status, Status::ok);
}

// Installs from several threads at once, as when a COM creation on one thread meets a first
// CreateSurface on another: each routine gets a trampoline of its own, leading back to it.
TEST(InterceptLive, InstallsFromSeveralThreadsAtOnce) {
  constexpr int kThreads = 4;
  constexpr int kEach = 12;
  std::uint8_t* codes[kThreads * kEach];
  void* slots[kThreads * kEach] = {};
  for (int n = 0; n < kThreads * kEach; ++n) {
    // mov edi, edi; push ebp; mov ebp, esp; mov eax, n; pop ebp; ret
    codes[n] = routine({0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0xB8, static_cast<std::uint8_t>(n), 0x00, 0x00,
                        0x00, 0x5D, 0xC3});
  }
  volatile LONG waiting = kThreads;
  testing_support::runThreads(kThreads, [&](int thread) {
    InterlockedDecrement(&waiting);
    while (waiting > 0) Sleep(0);
    for (int i = 0; i < kEach; ++i) {
      const int n = thread * kEach + i;
      intercept::install(codes[n], reinterpret_cast<void*>(&minusOne), &slots[n]);
    }
  });
  for (int n = 0; n < kThreads * kEach; ++n) {
    SCOPED_TRACE(n);
    ASSERT_NE(slots[n], nullptr);
    EXPECT_EQ(reinterpret_cast<Nullary>(codes[n])(), -1);
    EXPECT_EQ(reinterpret_cast<Nullary>(slots[n])(), n);
  }
}

}  // namespace
