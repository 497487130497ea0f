#!/usr/bin/env bash
# The README's pack-author walkthrough, followed word by word with the demo game under Wine:
# the try-out's set-up lines as they stand, in a folder laid out like a fresh clone with the
# package made, then each Command Prompt line of the steps through Wine's cmd.
#   walkthrough_test.sh BUILD_DIR SOURCE_DIR
# Which DirectDraw the demo plays on is chosen in one place, the demo's game folder: a
# ddraw.dll of its own there, and the try-out's lines play on it with
# WINEDLLOVERRIDES=ddraw=n; none, and they play on Wine's own.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
# The clone's lines start a Wine server and a display for the clone's own prefix: both end
# with the test, before its folder goes.
trap 'WINEPREFIX=$work/clone/build/wineprefix "$source/scripts/wine-run" --stop; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

readme=$source/README.md
# The lines of every fenced block of one kind in one section of the README.
blocks() {  # SECTION-HEADING FENCE
  awk -v heading="$1" -v fence="$2" '
    $0 ~ /^##/ { inside = ($0 == heading) || (inside && $0 ~ /^###/ && heading !~ /^###/) }
    inside && !open && $0 ~ "^ *```" fence "$" { open = 1; next }
    inside && open && $0 ~ /^ *```$/ { open = 0; next }
    inside && open { sub(/^ +/, ""); print }' "$readme"
}
setup=$(blocks "### Trying it with the demo game" "")
steps=$(blocks "## For pack authors" "cmd")
[ -n "$setup" ] || fail "no try-out block in the README"
[ "$(echo "$steps" | wc -l)" -ge 8 ] || fail "the walkthrough's steps were not found: $steps"

# A fresh clone after its first line: the package made and the demo built.
clone=$work/clone
mkdir -p "$clone/build/win32"
ln -s "$source/scripts" "$clone/scripts"
ln -s "$build/demo-run" "$clone/build/win32/demo-run"
(cd "$build" && cpack -G ZIP -B "$work/cpack" >/dev/null) || fail "cpack could not make the package"
cp "$work"/cpack/texlift-*-win32.zip "$clone/build/win32/"

script=$work/walkthrough.sh
{
  echo "set -e"
  echo "cd $(printf %q "$clone")"
  n=0
  while IFS= read -r line; do
    n=$((n + 1))
    [ $n -eq 1 ] && continue  # the build itself: this test runs inside it
    if [[ $line =~ ^([^[:space:]]*wine-run)[[:space:]]+cmd([[:space:]]|$) ]]; then
      wine=${BASH_REMATCH[1]}
      i=0
      while IFS= read -r step; do
        [ -z "$step" ] && continue
        i=$((i + 1))
        printf '%s\n' "echo $(printf %q "$step") >$work/step-$i.txt"
        printf '%s\n' "$wine cmd /c $(printf %q "$step") </dev/null >>$work/step-$i.txt 2>&1 ||" \
          "  { echo \"FAIL: step $i failed: \$(cat $work/step-$i.txt)\" >&2; exit 1; }"
        # The author looks at the game: painting starts once its textures are up, and the
        # game has said what it showed once told to stop.
        if [[ $step =~ ^start\ .*--until\ ([^ ]+)\ --out\ ([^ ]+) ]]; then
          live=${BASH_REMATCH[2]}
          printf '%s\n' "for i in \$(seq 600); do [ -f $live/playing.txt ] && break; sleep 0.1; done"
        elif [[ -n ${live:-} && $step =~ ^echo\ done\>\ ([^ ]+) ]]; then
          printf '%s\n' "for i in \$(seq 600); do [ -f $live/live.txt ] && break; sleep 0.1; done"
        fi
      done <<<"$steps"
    else
      printf '%s\n' "$line"
    fi
  done <<<"$setup"
} >"$script"
grep -q "cmd /c" "$script" || fail "the try-out opens no Command Prompt for the steps"
bash "$script"

# The output of the steps typed as TEXT, in the order they were typed.
typed() {
  for file in $(ls "$work"/step-*.txt | sort -V); do
    if [ "$(head -n 1 "$file")" = "$1" ]; then echo "$file"; fi
  done
}
mapfile -t dumps < <(typed "texlift-launch --dump texlift-demo.exe")
mapfile -t plays < <(typed "texlift-launch texlift-demo.exe")
[ ${#dumps[@]} -ge 1 ] && [ ${#plays[@]} -ge 1 ] ||
  fail "the walkthrough does not play the game with the dump build and then with the pack"
dumped=${dumps[0]}
played=${plays[-1]}
# The demo names the road: the launcher's module, not one the game loaded beside it.
grep -qF "texlift-dump.dll: already in the game (a launcher put it there)" "$dumped" ||
  fail "the dump build's play does not say the launcher put the dump build in: $(cat "$dumped")"
grep -qF "texlift.dll: already in the game (a launcher put it there)" "$played" ||
  fail "the pack's play does not say the launcher put texlift.dll in: $(cat "$played")"
grep -qF "brick wall: stretched (surface 1024x1024)" "$dumped" ||
  fail "the dump build's play, before the brick wall is catalogued: $(cat "$dumped")"
mapfile -t logs < <(typed "type logi.log")
[ ${#logs[@]} -ge 1 ] && grep -qF "6cb04121" "${logs[-1]}" ||
  fail "logi.log does not hold the brick wall's key"
grep -qF "brick wall: replaced (surface 1024x1024)" "$played" ||
  fail "the pack's play: $(cat "$played")"
live=$(find "$clone" -path '*/live/live.txt' | head -n 1)
[ -n "$live" ] && grep -qF "brick wall: replaced, shown anew while the game ran" "$live" ||
  fail "the wall painted while the game ran did not show: $(cat "$live" 2>/dev/null)"
echo "walkthrough: $(echo "$steps" | wc -l) steps typed, the brick wall replaced, and painted anew while the game ran"
