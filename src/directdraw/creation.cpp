#include "directdraw/creation.h"

#include "directdraw/image.h"
#include "directdraw/method_tables.h"
#include "intercept/intercept.h"
#include "log/texlift_log.h"
#include "platform/outermost.h"
#include "platform/com.h"
#include "platform/com_slots.h"
#include "platform/directdraw.h"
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
using CoCreateInstanceFunction = HRESULT(TEXLIFT_METHOD*)(const void* classId, IUnknown* outer,
                                                          DWORD context, const void* wanted,
                                                          void** created);

// The ways to the original routines, filled in when the interceptions are installed. The entries
// must call through these: calling the intercepted routine by its own address would lead back into
// the entry.
DirectDrawCreateFunction directDrawCreate = nullptr;
DirectDrawCreateExFunction directDrawCreateEx = nullptr;
GetClassObjectFunction getClassObject = nullptr;
CreateInstanceMethod createInstance = nullptr;
CoCreateInstanceFunction coCreateInstance = nullptr;

// Where the jump to each of their entries was written, so that those of an unloaded image
// are forgotten with it.
struct Intercepted {
  void** original;
  void* routine;
};
Intercepted intercepted[] = {{reinterpret_cast<void**>(&directDrawCreate), nullptr},
                             {reinterpret_cast<void**>(&directDrawCreateEx), nullptr},
                             {reinterpret_cast<void**>(&getClassObject), nullptr},
                             {reinterpret_cast<void**>(&createInstance), nullptr},
                             {reinterpret_cast<void**>(&coCreateInstance), nullptr}};

void remember(const intercept::Request& request) {
  if (request.status != intercept::Status::ok) return;
  for (Intercepted& known : intercepted) {
    if (known.original != request.trampoline) continue;
    __atomic_store_n(&known.routine, const_cast<void*>(rewrittenAt(request.target)),
                     __ATOMIC_RELEASE);
  }
}

// The caller's created pointer arrives unchecked, so it is tested before it is read. isDirectDraw
// is true for the two exported functions and false for the COM routes, whose caller names the
// interface it wants and may ask for one that is not DirectDraw's, such as IUnknown.
void learnCreated(HRESULT result, void** created, bool isDirectDraw) {
  if (SUCCEEDED(result) && created != nullptr) learnDirectDraw(*created, isDirectDraw);
}

HRESULT TEXLIFT_METHOD directDrawCreateEntry(void* driver, void** created,
                                             IUnknown* outer) noexcept {
  // Must stand before the call to the original, which may itself pass through another of these
  // entries. Only the outermost one logs and learns the object, so one creation is reported once.
  const platform::Outermost outermost;
  const HRESULT result = directDrawCreate(driver, created, outer);
  if (outermost && SUCCEEDED(result)) logEvent("the game made DirectDraw through DirectDrawCreate");
  if (outermost) learnCreated(result, created, true);
  return result;
}

HRESULT TEXLIFT_METHOD directDrawCreateExEntry(void* driver, void** created,
                                               const void* wanted, IUnknown* outer) noexcept {
  const platform::Outermost outermost;
  const HRESULT result = directDrawCreateEx(driver, created, wanted, outer);
  if (outermost && SUCCEEDED(result)) logEvent("the game made DirectDraw through DirectDrawCreateEx");
  // Learnt as DirectDraw without a look at wanted: this function accepts no interface but
  // IDirectDraw7.
  if (outermost) learnCreated(result, created, true);
  return result;
}

// COM creation makes the object uninitialised; its method tables are already its own.
HRESULT TEXLIFT_METHOD createInstanceEntry(void* factory, IUnknown* outer, const void* wanted,
                                           void** created) noexcept {
  const platform::Outermost outermost;
  // Installed while the game runs, maybe on another thread.
  const CreateInstanceMethod original = __atomic_load_n(&createInstance, __ATOMIC_ACQUIRE);
  const HRESULT result = original(factory, outer, wanted, created);
  if (outermost && SUCCEEDED(result)) logEvent("the game made DirectDraw through COM");
  if (outermost) learnCreated(result, created, false);
  return result;
}

// Whatever the game's own import of CoCreateInstance leads to: system COM, or a wrapper's
// code that makes DirectDraw objects without any export of ddraw.dll.
HRESULT TEXLIFT_METHOD coCreateInstanceEntry(const void* classId, IUnknown* outer,
                                             DWORD context, const void* wanted,
                                             void** created) noexcept {
  const platform::Outermost outermost;
  const HRESULT result = coCreateInstance(classId, outer, context, wanted, created);
  // CoCreateInstance serves every COM class the game asks for, so the class decides whether the
  // object concerns this module. When system COM goes on to the factory's CreateInstance,
  // createInstanceEntry runs inside this call, is not the outermost and leaves the object to this
  // entry.
  if (outermost && platform::makesDirectDraw(classId) && SUCCEEDED(result)) {
    logEvent("the game made DirectDraw through COM");
  }
  if (outermost && platform::makesDirectDraw(classId)) learnCreated(result, created, false);
  return result;
}

// One class factory serves both DirectDraw classes; the entry has one trampoline, so a
// second factory's own routine is left alone. The kit answers a routine it has already
// intercepted for this entry with the same trampoline, whichever thread asks.
void interceptFactory(void* factory) {
  void* const routine = (*static_cast<void* const* const*>(factory))[platform::kCreateInstanceSlot];
  const intercept::Interception known = intercept::find(routine);
  if (__atomic_load_n(&createInstance, __ATOMIC_ACQUIRE) != nullptr && !known.known) return;
  intercept::Request request{routine, reinterpret_cast<void*>(&createInstanceEntry),
                                        reinterpret_cast<void**>(&createInstance)};
  intercept::installMany({&request, 1});
  remember(request);
  const intercept::Status status = request.status;
  logEvent("DirectDraw's class factory CreateInstance at %p: %s", routine,
           status == intercept::Status::ok ? "intercepted" : intercept::describe(status));
}

HRESULT TEXLIFT_METHOD getClassObjectEntry(const void* classId, const void* wanted,
                                           void** factory) noexcept {
  // No Outermost here: a request made from inside another entry, as by CoCreateInstance, must have
  // its factory intercepted too. That is done before the factory goes back to the caller, so even
  // its first CreateInstance is caught.
  const HRESULT result = getClassObject(classId, wanted, factory);
  if (SUCCEEDED(result) && factory != nullptr && *factory != nullptr &&
      platform::makesDirectDraw(classId)) {
    interceptFactory(*factory);
  }
  return result;
}

template <class Entry, class Function>
void addExport(void* ddraw, const char* name, Entry entry, Function& original,
               intercept::Request* requests, const char** names, std::size_t& count) {
  void* const routine = platform::exportedRoutine(ddraw, name);
  if (routine == nullptr) {
    logEvent("%s: not exported by this ddraw.dll", name);
    return;
  }
  names[count] = name;
  requests[count++] = {routine, reinterpret_cast<void*>(entry), reinterpret_cast<void**>(&original)};
}

}  // namespace

void interceptCreation(void* ddraw) {
  intercept::Request requests[4];
  const char* names[4] = {};
  std::size_t count = 0;
  addExport(ddraw, "DirectDrawCreate", &directDrawCreateEntry, directDrawCreate, requests, names,
            count);
  addExport(ddraw, "DirectDrawCreateEx", &directDrawCreateExEntry, directDrawCreateEx, requests,
            names, count);
  addExport(ddraw, "DllGetClassObject", &getClassObjectEntry, getClassObject, requests, names,
            count);
  void* const* imported = LoadedImage(platform::mainModule()).importSlot("ole32.dll",
                                                                         "CoCreateInstance");
  if (imported != nullptr && *imported != nullptr) {
    names[count] = "the game's CoCreateInstance import";
    requests[count++] = {*imported, reinterpret_cast<void*>(&coCreateInstanceEntry),
                         reinterpret_cast<void**>(&coCreateInstance)};
  }
  // Together, with the game's other threads held once.
  intercept::installMany(std::span(requests, count));
  for (std::size_t i = 0; i < count; ++i) {
    remember(requests[i]);
    logEvent("%s at %p: %s", names[i], requests[i].target,
             requests[i].status == intercept::Status::ok
                 ? "intercepted"
                 : intercept::describe(requests[i].status));
  }
}

void forgetCreation(const ImageRange& image) {
  for (Intercepted& known : intercepted) {
    if (!image.holds(__atomic_load_n(&known.routine, __ATOMIC_ACQUIRE))) continue;
    __atomic_store_n(known.original, nullptr, __ATOMIC_RELEASE);
    __atomic_store_n(&known.routine, nullptr, __ATOMIC_RELEASE);
  }
}

}  // namespace directdraw
