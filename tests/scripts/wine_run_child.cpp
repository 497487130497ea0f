// Test cases whose processes end as processes under Wine may: for the test of how
// scripts/wine-run judges a case (wine_run_test.sh). Run one at a time.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

namespace {

void crash() { *static_cast<volatile int*>(nullptr) = 1; }

TEST(Verdict, PassesThenCrashesAtExit) { std::atexit(&crash); }

TEST(Verdict, Fails) { FAIL() << "as a real fault does"; }

// A crash inside the case: the process never writes its result.
TEST(Verdict, EndsBeforeItsResult) { ExitProcess(3); }

}  // namespace
