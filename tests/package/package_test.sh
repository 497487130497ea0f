#!/usr/bin/env bash
# The Windows package as a player gets it: made with CPack, unpacked into a fresh folder,
# checked for its files, and the demo game run from it under Wine through the launcher, and
# started directly with the package's drop-in ddraw.dll beside it.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G ZIP -B "$work/cpack" >/dev/null) || fail "cpack could not make the package"
zips=("$work"/cpack/texlift-*-win32.zip)
[ -f "${zips[0]}" ] || fail "no texlift-*-win32.zip made"
unzip -q "${zips[0]}" -d "$work/unpacked"
folder=$(echo "$work"/unpacked/texlift-*-win32)

expected="README.txt
drop-in/ddraw.dll
texlift-dump.dll
texlift-launch.exe
texlift.dll
texlift.exe
textures/config.cfg"
actual=$(cd "$folder" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$actual" = "$expected" ] || fail "the package holds
$actual
expected
$expected"
for text in README.txt textures/config.cfg; do
  lines=$(wc -l <"$folder/$text")
  crlf=$(grep -c $'\r$' "$folder/$text" || true)
  [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || fail "$text must have Windows line ends ($crlf of $lines)"
done

# The player's README names the Wine override and what happens on a ddraw.dll of another build.
for said in "WINEDLLOVERRIDES=ddraw=n" "never patches at those offsets" "texlift-launch --help" \
    "WINEDLLOVERRIDES=ddraw=n,b" "ddraw.chain.dll"; do
  grep -qF "$said" "$folder/README.txt" || fail "README.txt does not say '$said'"
done

wine=$source/scripts/wine-run
# The example catalogue, as it ships, has nothing the module reads differently from how it
# looks; its one note is that it holds no entry yet (check exits 1 for that).
status=0
(cd "$folder" && "$wine" texlift.exe check textures >"$work/check.txt") || status=$?
[ "$status" = 1 ] && [ "$(grep -c . "$work/check.txt")" = 2 ] &&
  grep -q '^textures\\config\.cfg: holds no entry:' "$work/check.txt" ||
  fail "texlift check of the example catalogue ($status): $(cat "$work/check.txt")"

# The demo game and its pack dropped into the unpacked folder, started by the launcher.
game=$build/demo-run/game-without-module
cp "$game/texlift-demo.exe" "$folder/"
cp -r "$game/textures/." "$folder/textures/"
(cd "$folder" && "$wine" texlift-launch.exe texlift-demo.exe >"$work/demo.txt" 2>&1) ||
  fail "the demo did not run from the package: $(cat "$work/demo.txt")"
for outcome in "brick wall: replaced" "checkerboard: stretched" "gradient with lettering: kept"; do
  grep -q "$outcome" "$work/demo.txt" || fail "expected '$outcome' from the demo; it said: $(cat "$work/demo.txt")"
done
grep -qF "texlift.dll: already in the game (a launcher put it there)" "$work/demo.txt" ||
  fail "the demo does not say the launcher put texlift.dll in: $(cat "$work/demo.txt")"
[ -f "$folder/pictures/contact_sheet.png" ] || fail "the demo wrote no contact sheet"

# The same game folder with the package's drop-in ddraw.dll beside the game, started
# directly; Wine takes that ddraw.dll only when told, and the system's behind it is its own.
direct=$work/direct
mkdir -p "$direct"
cp "$folder/texlift-demo.exe" "$folder/texlift.dll" "$folder/drop-in/ddraw.dll" "$direct/"
cp -r "$folder/textures" "$direct/"
(cd "$direct" && WINEDLLOVERRIDES=ddraw=n,b "$wine" texlift-demo.exe >"$work/direct.txt" 2>&1) ||
  fail "the demo did not run with the drop-in: $(cat "$work/direct.txt")"
for outcome in "brick wall: replaced" "checkerboard: stretched" "gradient with lettering: kept"; do
  grep -q "$outcome" "$work/direct.txt" ||
    fail "expected '$outcome' from the demo with the drop-in; it said: $(cat "$work/direct.txt")"
done
grep -qF "texlift.dll: brought in by the drop-in ddraw.dll" "$work/direct.txt" ||
  fail "the demo does not say the drop-in brought texlift.dll in: $(cat "$work/direct.txt")"
echo "package: $(basename "${zips[0]}") unpacked, checked and played, through the launcher and with the drop-in"
