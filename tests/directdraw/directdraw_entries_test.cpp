// The entries of routines found through DirectDraw's method tables, on real code in a
// Windows process: each distinct routine is intercepted once, and a routine that calls
// another intercepted one (as one interface version's method calls another's inside
// DirectDraw) has only the game's own call handled.
#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstring>
#include <utility>
#include <filesystem>
#include <optional>

#include "ddraw_double.h"
#include "directdraw/creation.h"
#include "directdraw/entries.h"
#include "directdraw/method_tables.h"
#include "directdraw/unloaded_image.h"
#include "intercept/intercept.h"
#include "replace/texture_state.h"
#include "platform/com_slots.h"
#include "directdraw/fixed_entries.h"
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
  const intercept::Interception first = intercept::find(routine);
  for (int table = 1; table < 3; ++table) {
    EXPECT_TRUE(directdraw::intercept(directdraw::Method::lock, routine)) << table;
    const intercept::Interception again = intercept::find(routine);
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
    const intercept::Interception known =
        intercept::find(routines[static_cast<std::size_t>(n)]);
    EXPECT_TRUE(known.known && known.status == intercept::Status::ok) << n;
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

// A surface's table of its own: a routine of its own in every place but three, where one
// routine stands in for methods its DirectDraw lacks, as a wrapper's "not implemented" does.
template <int N>
__attribute__((ms_hook_prologue, noinline, no_icf)) HRESULT WINAPI methodOfItsOwn(void*) {
  return static_cast<HRESULT>(0x80004001u) + N;  // E_NOTIMPL, told apart
}

__attribute__((ms_hook_prologue, noinline, no_icf)) HRESULT WINAPI standsInForThree(void*) {
  return static_cast<HRESULT>(0x80004001u);
}

__attribute__((ms_hook_prologue, noinline, no_icf)) HRESULT WINAPI answersNoInterface(
    void*, const void*, void** answer) {
  *answer = nullptr;
  return static_cast<HRESULT>(0x80004002u);  // E_NOINTERFACE
}

template <int... N>
std::array<void*, sizeof...(N)> methodsOfTheirOwn(std::integer_sequence<int, N...>) {
  std::array<void*, sizeof...(N)> table{reinterpret_cast<void*>(&methodOfItsOwn<N>)...};
  // Learning asks the surface for its other versions.
  table[platform::kQueryInterfaceSlot] = reinterpret_cast<void*>(&answersNoInterface);
  return table;
}

TEST_F(Entries, ARoutineInSeveralPlacesOfOneTableIsNotInterceptedAsAnyOfThem) {
  static std::array<void*, platform::kSurfaceMethods> table =
      methodsOfTheirOwn(std::make_integer_sequence<int, platform::kSurfaceMethods>{});
  void* const stub = reinterpret_cast<void*>(&standsInForThree);
  for (const int slot : {platform::kGetColorKeySlot, platform::kRestoreSlot,
                         platform::kSetColorKeySlot}) {
    table[slot] = stub;
  }
  struct {
    void* const* methods;
  } surface{table.data()};
  directdraw::learnSurface(&surface);
  EXPECT_FALSE(intercept::find(stub).known)
      << "its calls as Restore would reach the handler of SetColorKey";
  EXPECT_TRUE(intercept::find(table[platform::kGetDCSlot]).known)
      << "a method with a routine of its own is intercepted";
}

// A ddraw.dll that the game unloads and loads again: its class factory's CreateInstance is
// intercepted afresh at each load, though the module's entry has one trampoline, which the
// unloaded one held. Before the test of two factories at once, which leaves the exe's own
// factory intercepted for the rest of the process.
std::size_t imageSize(HMODULE module) {
  const auto* base = reinterpret_cast<const unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return headers->OptionalHeader.SizeOfImage;
}

TEST_F(Entries, TheClassFactoryOfADirectDrawLoadedAgainIsInterceptedAfresh) {
  const std::filesystem::path fixture =
      siblingProgram("directdraw_entries_tests").parent_path().parent_path() / "fixture" /
      "ddraw.dll";
  using GetClassObject = HRESULT(WINAPI*)(const CLSID&, const IID&, void**);
  using CreateInstance = HRESULT(WINAPI*)(void*, IUnknown*, const IID&, void**);
  for (int load = 1; load <= 2; ++load) {
    SCOPED_TRACE(load);
    const HMODULE ddraw = LoadLibraryA(fixture.string().c_str());
    ASSERT_NE(ddraw, nullptr) << fixture;
    directdraw::interceptCreation(ddraw);
    const auto getClassObject = reinterpret_cast<GetClassObject>(
        reinterpret_cast<void*>(GetProcAddress(ddraw, "DllGetClassObject")));
    ASSERT_NE(getClassObject, nullptr);
    void* factory = nullptr;
    ASSERT_EQ(getClassObject(CLSID_DirectDraw, IID_IClassFactory, &factory), S_OK);
    void* const routine = const_cast<void*>(
        (*static_cast<const void* const* const*>(factory))[platform::kCreateInstanceSlot]);
    const intercept::Interception known = intercept::find(routine);
    EXPECT_TRUE(known.known && known.status == intercept::Status::ok);
    IUnknown* made = nullptr;
    ASSERT_EQ(reinterpret_cast<CreateInstance>(routine)(factory, nullptr, IID_IDirectDraw,
                                                        reinterpret_cast<void**>(&made)),
              S_OK);
    made->Release();
    EXPECT_EQ(directdraw::forgetImage({ddraw, imageSize(ddraw)}),
              intercept::Status::ok);
    FreeLibrary(ddraw);
    ASSERT_EQ(GetModuleHandleA(fixture.string().c_str()), nullptr) << "the fixture unloads";
  }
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
  const intercept::Interception interception = intercept::find(later);
  EXPECT_TRUE(interception.known && interception.status == intercept::Status::ok);
}

}  // namespace

namespace {

// Routines the kit refuses (a return within the first five bytes) give their entries back:
// however many a DirectDraw's tables name, a routine met later still gets one.
__attribute__((ms_hook_prologue, noinline, no_icf)) HRESULT WINAPI laterBltFast(
    IDirectDrawSurface*, DWORD, DWORD, IDirectDrawSurface*, RECT*, DWORD) {
  return DD_OK;
}

// A method table of an unloaded image may have named a forwarder (FF 25 through a cell) to a
// routine of a module still loaded: that routine keeps its jump, and its entry its way on.
__attribute__((ms_hook_prologue, noinline, no_icf)) HRESULT WINAPI forwardedLock(
    IDirectDrawSurface* surface, RECT* rectangle, DDSURFACEDESC* description, DWORD flags,
    HANDLE event) {
  return lockOfRecord(surface, rectangle, description, flags, event);
}

TEST_F(Entries, ARoutineElsewhereThatAnUnloadedImageLedToStaysIntercepted) {
  auto* const image = static_cast<unsigned char*>(
      VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  ASSERT_NE(image, nullptr);
  auto* const cell = reinterpret_cast<void**>(image + 64);
  *cell = reinterpret_cast<void*>(&forwardedLock);
  image[0] = 0xFF;
  image[1] = 0x25;
  std::memcpy(image + 2, &cell, 4);
  ASSERT_TRUE(directdraw::intercept(directdraw::Method::lock, image));
  EXPECT_EQ(directdraw::forgetImage({image, 4096}), intercept::Status::ok);
  VirtualFree(image, 0, MEM_RELEASE);

  DoubleSurface surface;
  DDSURFACEDESC description{};
  description.dwSize = sizeof description;
  const Lock game = &forwardedLock;
  EXPECT_EQ(game(surface.surface(), nullptr, &description, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(textureState().lockRegistry.size(), 1u) << "the lock is still handled";
}

TEST_F(Entries, RefusedRoutinesLeaveTheirEntriesToOthers) {
  auto* const refused = static_cast<unsigned char*>(
      VirtualAlloc(nullptr, 4096, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
  ASSERT_NE(refused, nullptr);
  std::memset(refused, 0xC3, 4096);
  for (int i = 0; i <= directdraw::kRoutinesPerMethod; ++i) {
    EXPECT_FALSE(directdraw::intercept(directdraw::Method::bltFast, refused + 64 * i)) << i;
  }
  EXPECT_TRUE(directdraw::intercept(directdraw::Method::bltFast,
                                    reinterpret_cast<void*>(&laterBltFast)));
}

}  // namespace
