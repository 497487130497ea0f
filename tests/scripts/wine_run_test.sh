#!/usr/bin/env bash
# How scripts/wine-run judges a test case under Wine: by the result the case recorded, so a
# process that crashes as it exits after its case passed passes, and nothing else does.
#   wine_run_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
child=$1/bin/texlift_wine_run_child.exe
wine=$2/scripts/wine-run
status=0
run() { "$wine" "$child" --gtest_filter="Verdict.$1" >/dev/null 2>&1; }
expect() {  # PASSES|FAILS CASE WHY
  run "$2"
  local got=$?
  if [ "$1" = PASSES ] && [ $got -ne 0 ]; then echo "FAIL: $2 ended $got: $3" >&2; status=1; fi
  if [ "$1" = FAILS ] && [ $got -eq 0 ]; then echo "FAIL: $2 passed: $3" >&2; status=1; fi
}

# The crash itself is real: judged by its status alone, the case fails.
GTEST_OUTPUT=xml:NUL "$wine" "$child" --gtest_filter=Verdict.PassesThenCrashesAtExit >/dev/null 2>&1 &&
  { echo "FAIL: the child does not crash at its exit" >&2; status=1; }
expect PASSES PassesThenCrashesAtExit "its result file recorded it passed"
expect FAILS Fails "a failed case fails, whatever comes after"
expect FAILS EndsBeforeItsResult "a process that ends before it writes its result fails"
[ $status -eq 0 ] && echo "wine-run judges each case by its recorded result"
exit $status
