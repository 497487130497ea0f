#include "directdraw/creation.h"

#include "directdraw/method_tables.h"
#include "directdraw/outermost.h"
#include "log/texlift_log.h"
#include "platform/com.h"
#include "platform/directdraw.h"
#include "platform/interception.h"
#include "platform/loader.h"

namespace directdraw {
namespace {

// The creation functions take GUIDs by pointer or reference; only DirectDraw reads them.
using DirectDrawCreateFunction = HRESULT(TEXLIFT_METHOD*)(void* driver, void** created,
                                                          IUnknown* outer);
using DirectDrawCreateExFunction = HRESULT(TEXLIFT_METHOD*)(void* driver, void** created,
                                                            const void* wanted,
                                                            IUnknown* outer);
using GetClassObjectFunction = HRESULT(TEXLIFT_METHOD*)(const void* classId,
                                                        const void* wanted, void** factory);
using CreateInstanceMethod = HRESULT(TEXLIFT_METHOD*)(void* factory, IUnknown* outer,
                                                      const void* wanted, void** created);
constexpr int kCreateInstanceSlot = 3;  // IClassFactory

DirectDrawCreateFunction directDrawCreate = nullptr;
DirectDrawCreateExFunction directDrawCreateEx = nullptr;
GetClassObjectFunction getClassObject = nullptr;
CreateInstanceMethod createInstance = nullptr;
platform::SpinLock installing;
void* factoryRoutine = nullptr;

void learnCreated(HRESULT result, void** created, bool isDirectDraw) {
  if (SUCCEEDED(result) && created != nullptr) learnDirectDraw(*created, isDirectDraw);
}

HRESULT TEXLIFT_METHOD directDrawCreateEntry(void* driver, void** created,
                                             IUnknown* outer) noexcept {
  const Outermost outermost;
  const HRESULT result = directDrawCreate(driver, created, outer);
  if (outermost && SUCCEEDED(result)) logEvent("the game made DirectDraw through DirectDrawCreate");
  if (outermost) learnCreated(result, created, true);
  return result;
}

HRESULT TEXLIFT_METHOD directDrawCreateExEntry(void* driver, void** created,
                                               const void* wanted, IUnknown* outer) noexcept {
  const Outermost outermost;
  const HRESULT result = directDrawCreateEx(driver, created, wanted, outer);
  if (outermost && SUCCEEDED(result)) logEvent("the game made DirectDraw through DirectDrawCreateEx");
  if (outermost) learnCreated(result, created, true);
  return result;
}

// COM creation makes the object uninitialised; its method tables are already its own.
HRESULT TEXLIFT_METHOD createInstanceEntry(void* factory, IUnknown* outer, const void* wanted,
                                           void** created) noexcept {
  const Outermost outermost;
  // Installed while the game runs, maybe on another thread.
  const CreateInstanceMethod original = __atomic_load_n(&createInstance, __ATOMIC_ACQUIRE);
  const HRESULT result = original(factory, outer, wanted, created);
  if (outermost && SUCCEEDED(result)) logEvent("the game made DirectDraw through COM");
  if (outermost) learnCreated(result, created, false);
  return result;
}

void interceptFactory(void* factory) {
  void* const routine = (*static_cast<void* const* const*>(factory))[kCreateInstanceSlot];
  const platform::SpinGuard held(installing);
  if (factoryRoutine != nullptr) return;  // one class factory serves both DirectDraw classes
  factoryRoutine = routine;
  platform::installInterception(routine, reinterpret_cast<void*>(&createInstanceEntry),
                                reinterpret_cast<void**>(&createInstance));
  logEvent("DirectDraw's class factory CreateInstance at %p: %s", routine, createInstance != nullptr ? "intercepted" : "refused by the interception kit");
}

HRESULT TEXLIFT_METHOD getClassObjectEntry(const void* classId, const void* wanted,
                                           void** factory) noexcept {
  const HRESULT result = getClassObject(classId, wanted, factory);
  if (SUCCEEDED(result) && factory != nullptr && *factory != nullptr &&
      platform::makesDirectDraw(classId)) {
    interceptFactory(*factory);
  }
  return result;
}

template <class Entry, class Function>
void interceptExport(void* ddraw, const char* name, Entry entry, Function& original) {
  void* const routine = platform::exportedRoutine(ddraw, name);
  if (routine == nullptr) logEvent("%s: not exported by this ddraw.dll", name);
  if (routine == nullptr) return;
  platform::installInterception(routine, reinterpret_cast<void*>(entry),
                                reinterpret_cast<void**>(&original));
  logEvent("%s at %p: %s", name, routine, original != nullptr ? "intercepted" : "refused by the interception kit");
}

}  // namespace

void interceptCreation(void* ddraw) {
  interceptExport(ddraw, "DirectDrawCreate", &directDrawCreateEntry, directDrawCreate);
  interceptExport(ddraw, "DirectDrawCreateEx", &directDrawCreateExEntry, directDrawCreateEx);
  interceptExport(ddraw, "DllGetClassObject", &getClassObjectEntry, getClassObject);
}

}  // namespace directdraw
