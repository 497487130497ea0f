// The entries of routines found through DirectDraw's method tables, on real code in a
// Windows process: each distinct routine is intercepted once, and a routine that calls
// another intercepted one (as one interface version's method calls another's inside
// DirectDraw) has only the game's own call handled.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <optional>
#include <utility>

#include "ddraw_double.h"
#include "directdraw/creation.h"
#include "directdraw/entries.h"
#include "replace/texture_state.h"
#include "platform/interception.h"
#include "replace/handlers.h"
#include "scratch.h"
#include "seams.h"
#include "test_texture_state.h"

namespace {

using namespace testing_support;

// Stand-ins for two interface versions' Lock: the first hands on to the second with the
// surface's other interface pointer, as a thunk inside DirectDraw would. Hot-patch
// prologues, so that the kit can move their first instructions.
using Lock = HRESULT(WINAPI*)(IDirectDrawSurface*, RECT*, DDSURFACEDESC*, DWORD, HANDLE);
volatile Lock lockOfRecord = nullptr;

__attribute__((ms_hook_prologue, noinline)) HRESULT WINAPI innerLock(
    IDirectDrawSurface* surface, RECT* rectangle, DDSURFACEDESC* description, DWORD flags,
    HANDLE event) {
  return lockOfRecord(surface, rectangle, description, flags, event);
}

volatile Lock inner = &innerLock;

// Locks of their own for the counts, as the routines above stay intercepted once the other
// test has run in the same process; never folded into innerLock, whose code they share.
__attribute__((ms_hook_prologue, noinline, no_icf)) HRESULT WINAPI sharedLock(
    IDirectDrawSurface* surface, RECT* rectangle, DDSURFACEDESC* description, DWORD flags,
    HANDLE event) {
  return lockOfRecord(surface, rectangle, description, flags, event);
}

__attribute__((ms_hook_prologue, noinline, no_icf)) HRESULT WINAPI laterLock(
    IDirectDrawSurface* surface, RECT* rectangle, DDSURFACEDESC* description, DWORD flags,
    HANDLE event) {
  return lockOfRecord(surface, rectangle, description, flags, event);
}

__attribute__((ms_hook_prologue, noinline)) HRESULT WINAPI outerLock(
    IDirectDrawSurface* surface, RECT* rectangle, DDSURFACEDESC* description, DWORD flags,
    HANDLE event) {
  return inner(doubleOf(surface)->alias(), rectangle, description, flags, event);
}

// Unlocks of their own, one a template argument, for the count of a method's entries; this
// program intercepts no other Unlock.
using Unlock = HRESULT(WINAPI*)(IDirectDrawSurface*, void*);
volatile Unlock unlockOfRecord = nullptr;

template <int N>
__attribute__((ms_hook_prologue, noinline, no_icf)) HRESULT WINAPI unlockRoutine(
    IDirectDrawSurface* surface, void* rectangle) {
  return unlockOfRecord(surface, rectangle);
}

template <int... N>
std::array<void*, sizeof...(N)> unlockRoutines(std::integer_sequence<int, N...>) {
  return {reinterpret_cast<void*>(&unlockRoutine<N>)...};
}

class Entries : public ::testing::Test {
 protected:
  void SetUp() override {
    recordDirectDraw();
    lockOfRecord = lockTrampoline;  // the double's lock, which records and answers
    unlockOfRecord = unlockTrampoline;
    folder_.write("textures/config.cfg", "");
    inside_.emplace(folder_.path());
    buildTextureState();
  }
  void TearDown() override {
    dropTextureState();
    inside_.reset();
  }
  ScratchFolder folder_;
  std::optional<WorkingDirectory> inside_;
};

TEST_F(Entries, ANestedCallOfAnotherInterceptedRoutineIsNotHandledAgain) {
  ASSERT_TRUE(directdraw::intercept(directdraw::Method::lock, reinterpret_cast<void*>(&innerLock)));
  ASSERT_TRUE(directdraw::intercept(directdraw::Method::lock, reinterpret_cast<void*>(&outerLock)));
  DoubleSurface surface;
  DDSURFACEDESC description{};
  description.dwSize = sizeof description;
  const Lock game = &outerLock;
  EXPECT_EQ(game(surface.surface(), nullptr, &description, DDLOCK_WAIT, nullptr), DD_OK);
  const std::vector<LockRecord> records = textureState().lockRegistry.records();
  ASSERT_EQ(records.size(), 1u) << "only the game's own lock is recorded";
  EXPECT_EQ(records[0].surface, surface.surface());
  EXPECT_EQ(directDrawRecord().locks.size(), 1u) << "DirectDraw's lock runs once";
}

TEST_F(Entries, EachDistinctRoutineIsInterceptedOnce) {
  void* const routine = reinterpret_cast<void*>(&sharedLock);
  ASSERT_TRUE(directdraw::intercept(directdraw::Method::lock, routine));
  const platform::Interception first = platform::interceptionOf(routine);
  for (int table = 1; table < 3; ++table) {
    EXPECT_TRUE(directdraw::intercept(directdraw::Method::lock, routine)) << table;
    const platform::Interception again = platform::interceptionOf(routine);
    EXPECT_EQ(again.handler, first.handler) << "table " << table << ": the same entry";
    EXPECT_EQ(again.trampoline, first.trampoline) << "table " << table;
  }
  DoubleSurface surface;
  DDSURFACEDESC description{};
  description.dwSize = sizeof description;
  const Lock game = &sharedLock;
  EXPECT_EQ(game(surface.surface(), nullptr, &description, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(textureState().lockRegistry.size(), 1u);
  EXPECT_EQ(directDrawRecord().locks.size(), 1u);
}

// A method has kRoutinesPerMethod entries: a routine named twice in one batch, or no routine
// at all, takes none of them, and a routine past them is left as it is.
TEST_F(Entries, EachMethodHasItsEntriesAndARoutineNamedTwiceInOneBatchTakesOne) {
  const auto routines = unlockRoutines(std::make_integer_sequence<int, directdraw::kRoutinesPerMethod + 1>{});
  const directdraw::Wanted batch[] = {{directdraw::Method::unlock, routines[0]},
                                      {directdraw::Method::unlock, nullptr},
                                      {directdraw::Method::unlock, routines[0]}};
  directdraw::interceptAll(batch);
  for (int n = 1; n < directdraw::kRoutinesPerMethod; ++n) {
    directdraw::intercept(directdraw::Method::unlock, routines[static_cast<std::size_t>(n)]);
  }
  for (int n = 0; n < directdraw::kRoutinesPerMethod; ++n) {
    const platform::Interception known =
        platform::interceptionOf(routines[static_cast<std::size_t>(n)]);
    EXPECT_TRUE(known.known && known.status == platform::InterceptionStatus::ok) << n;
  }
  void* const past = routines[directdraw::kRoutinesPerMethod];
  EXPECT_FALSE(directdraw::intercept(directdraw::Method::unlock, past));
  DoubleSurface surface;
  DDSURFACEDESC description{};
  description.dwSize = sizeof description;
  ASSERT_EQ(onLock(surface.surface(), nullptr, &description, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(reinterpret_cast<Unlock>(past)(surface.surface(), nullptr), DD_OK);
  EXPECT_EQ(textureState().lockRegistry.size(), 1u) << "the routine past them is not handled";
}

// Two class factories for the two DirectDraw classes, each with a CreateInstance routine of
// its own that says which one made the object. The module's entry has one trampoline:
// the first factory's routine is intercepted, the second's left alone, and both go on
// making their own objects.
struct MadeObject {
  const void* const* methods;
  int madeBy;
};

HRESULT WINAPI objectQueryInterface(void*, const IID&, void** out) {
  *out = nullptr;
  return E_NOINTERFACE;
}
ULONG WINAPI objectCount(void*) { return 1; }
const void* const kObjectMethods[3] = {reinterpret_cast<const void*>(&objectQueryInterface),
                                       reinterpret_cast<const void*>(&objectCount),
                                       reinterpret_cast<const void*>(&objectCount)};
MadeObject madeObjects[2] = {{kObjectMethods, 0}, {kObjectMethods, 1}};

template <int N>
__attribute__((ms_hook_prologue, noinline)) HRESULT WINAPI factoryCreateInstance(
    void*, IUnknown*, const IID&, void** created) {
  *created = &madeObjects[N];
  return S_OK;
}

struct Factory {
  const void* const* methods;
};
const void* const kFactoryMethods[2][5] = {
    {reinterpret_cast<const void*>(&objectQueryInterface),
     reinterpret_cast<const void*>(&objectCount), reinterpret_cast<const void*>(&objectCount),
     reinterpret_cast<const void*>(&factoryCreateInstance<0>), nullptr},
    {reinterpret_cast<const void*>(&objectQueryInterface),
     reinterpret_cast<const void*>(&objectCount), reinterpret_cast<const void*>(&objectCount),
     reinterpret_cast<const void*>(&factoryCreateInstance<1>), nullptr}};
Factory factories[2] = {{kFactoryMethods[0]}, {kFactoryMethods[1]}};

}  // namespace

// What this test program exports as a DirectDraw of its own.
extern "C" __declspec(dllexport) __attribute__((ms_hook_prologue, noinline)) HRESULT WINAPI
DllGetClassObject(const CLSID& classId, const IID&, void** factory) {
  *factory = &factories[IsEqualCLSID(classId, CLSID_DirectDraw7) ? 1 : 0];
  return S_OK;
}

namespace {

TEST_F(Entries, ASecondClassFactoryWithARoutineOfItsOwnKeepsMakingItsOwnObjects) {
  directdraw::interceptCreation(GetModuleHandleA(nullptr));
  using GetClassObject = HRESULT(WINAPI*)(const CLSID&, const IID&, void**);
  const auto getClassObject = reinterpret_cast<GetClassObject>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA(nullptr), "DllGetClassObject")));
  ASSERT_NE(getClassObject, nullptr);
  using CreateInstance = HRESULT(WINAPI*)(void*, IUnknown*, const IID&, void**);
  // Both factories are had before either makes an object, as a game may keep them.
  void* factory[2] = {};
  for (int n = 0; n < 2; ++n) {
    ASSERT_EQ(getClassObject(n == 0 ? CLSID_DirectDraw : CLSID_DirectDraw7, IID_IClassFactory,
                             &factory[n]),
              S_OK);
  }
  for (int n = 0; n < 2; ++n) {
    const auto create = reinterpret_cast<CreateInstance>(
        const_cast<void*>((*static_cast<const void* const* const*>(factory[n]))[3]));
    void* made = nullptr;
    ASSERT_EQ(create(factory[n], nullptr, IID_IDirectDraw, &made), S_OK);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(static_cast<MadeObject*>(made)->madeBy, n)
        << "the factory of class " << n << " made the object";
  }
}

// Every object the game makes names the same routines again: one asked for again takes no
// entry of its own, so that those left still serve a routine met later.
TEST_F(Entries, ARoutineAskedForAgainLeavesTheEntriesToOthers) {
  void* const routine = reinterpret_cast<void*>(&sharedLock);
  for (int ask = 0; ask <= directdraw::kRoutinesPerMethod; ++ask) {
    directdraw::intercept(directdraw::Method::lock, routine);
  }
  void* const later = reinterpret_cast<void*>(&laterLock);
  directdraw::intercept(directdraw::Method::lock, later);
  const platform::Interception interception = platform::interceptionOf(later);
  EXPECT_TRUE(interception.known && interception.status == platform::InterceptionStatus::ok);
}

}  // namespace
