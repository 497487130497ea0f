#!/usr/bin/env bash
# What the shipped binaries hold, read from their link maps and their symbols (the build
# keeps both; the package strips the symbols): no object compiled from tests/, none of the
# libraries' entries that only tests call, and of the interface identifiers only DirectDraw's
# and Direct3D's, defined where they are used, not the thousand of every DirectX interface
# that a GUID library brings.
#   shipped_binaries_test.sh NM MAP_DIR BINARY...   (each BINARY's map is MAP_DIR/NAME.map)
set -euo pipefail
nm=$1
maps=$2
shift 2
# Entries of the libraries for tests alone: each in a file of its own, never linked in.
testsOnly=(restartLog observeOpens)
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

for binary in "$@"; do
  name=$(basename "$binary")
  map=$maps/$name.map
  [ -s "$map" ] || { fail "$name: no link map at $map"; continue; }
  # The map names each input by its path, from the build folder or whole.
  fromTests=$(grep -oE '(^|[[:space:]/(])tests/[^[:space:]()]*' "$map" | sed 's/^[[:space:]/(]//' |
    sort -u || true)
  [ -z "$fromTests" ] || fail "$name links what tests/ builds: $fromTests"
  symbols=$("$nm" -C "$binary")
  [ -n "$symbols" ] || { fail "$name: no symbols to read (stripped?)"; continue; }
  for entry in "${testsOnly[@]}"; do
    if grep -qE "[[:space:]]_?$entry(\(|$)" <<<"$symbols"; then fail "$name holds $entry"; fi
  done
  others=$(grep -oE '[[:space:]]_?(IID|CLSID|GUID|DIID)_[A-Za-z0-9_]+' <<<"$symbols" |
    sed 's/^[[:space:]]_\{0,1\}//' | grep -vE '^(IID_IDirectDraw|IID_IDirect3D|CLSID_DirectDraw)' |
    sort -u || true)
  [ -z "$others" ] ||
    fail "$name holds $(wc -l <<<"$others") identifiers of other interfaces: $(head -n 5 <<<"$others" | tr '\n' ' ')"
  echo "$name: nothing of the tests, $(grep -cE '[[:space:]]_?(IID|CLSID)_' <<<"$symbols" || true) interface identifiers"
done
exit $status
