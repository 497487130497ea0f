// The module's set-up on the host: which routines of ddraw.dll it asks to intercept, in
// what order, with which handler and slot.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "module/interception_table.h"
#include "platform/host/host_controls.h"
#include "replace/handlers.h"

namespace {

// One interception the module asked for, kept so a test can compare it afterwards; nothing is
// patched.
struct Installation {
  void* target;
  void* handler;
  void** slot;
};
// Global because the installer is a plain function pointer and carries no context of its own. It
// outlives a single test, so each test empties it before it calls installInterceptions.
std::vector<Installation> installations;

// Only notes the request: no code is rewritten and *slot is not filled, so the trampolines must
// not be called from these tests.
void recordInstallation(void* target, void* handler, void** slot) {
  installations.push_back({target, handler, slot});
}

class InstallInterceptions : public ::testing::Test {
 protected:
  void SetUp() override {
    installations.clear();
    platform::host::setInstaller(&recordInstallation);
  }
  void TearDown() override {
    platform::host::setInstaller(nullptr);
    platform::host::setLoadedModule(nullptr, nullptr);
  }
  alignas(16) std::uint8_t image_[0x20000] = {};
};

TEST_F(InstallInterceptions, ThreeRoutinesOfTheLoadedDirectDrawInTableOrder) {
  platform::host::setLoadedModule("ddraw.dll", image_);
  installInterceptions();
  ASSERT_EQ(installations.size(), 3u);
  const Installation expected[3] = {
      {image_ + 0x1AE98, reinterpret_cast<void*>(&onCreateSurface),
       reinterpret_cast<void**>(&createSurfaceTrampoline)},
      {image_ + 0x1628B, reinterpret_cast<void*>(&onLock),
       reinterpret_cast<void**>(&lockTrampoline)},
      {image_ + 0x15BE8, reinterpret_cast<void*>(&onUnlock),
       reinterpret_cast<void**>(&unlockTrampoline)},
  };
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(installations[row].target, expected[row].target) << "row " << row << ": target";
    EXPECT_EQ(installations[row].handler, expected[row].handler) << "row " << row << ": handler";
    EXPECT_EQ(installations[row].slot, expected[row].slot) << "row " << row << ": slot";
  }
}

TEST_F(InstallInterceptions, NothingWithoutDirectDrawLoaded) {
  platform::host::setLoadedModule("user32.dll", image_);
  installInterceptions();
  EXPECT_TRUE(installations.empty()) << "the module must not intercept another module's code";
}

}  // namespace
