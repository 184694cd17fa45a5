#!/usr/bin/env bash
# Takes the README's pictures from the real game: the title screen and a few seconds of play.
#   tools/screenshots.sh [BUILD_DIR]     (default: build)
# Builds the game in BUILD_DIR (configuring it first if needed), runs it under a private Xvfb in
# a scratch working directory, plays it with injected keys and mouse (xdotool), and writes
# docs/images/title.png and docs/images/play.png, each the 1024 x 768 game window.
# The game is random, so every run gives other pictures: of the frames taken on each screen, the
# one with the most going on in it (the largest PNG) is kept.
# Needs Xvfb, xdotool and ImageMagick (all installed by tools/setup.sh).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
out="$root/docs/images"

fail() { echo "screenshots.sh: $*" >&2; exit 1; }

for tool in cmake Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || fail "$tool is missing (tools/setup.sh build installs it)"
done

work=""
xvfb_pid=""
game_pid=""
stop() {  # stop SIGNAL PID: ends one process this script started and reaps it
  kill "-$1" "$2" 2>/dev/null || return 0
  for _ in $(seq 50); do kill -0 "$2" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$2" 2>/dev/null || true
  wait "$2" || true
}
cleanup() {
  # Quietly: bash would report a kill as if the game had crashed.
  [ -z "$game_pid" ] || stop TERM "$game_pid" 2>/dev/null
  [ -z "$xvfb_pid" ] || stop TERM "$xvfb_pid" 2>/dev/null
  [ -z "$work" ] || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# --- build -------------------------------------------------------------------------------------
echo "screenshots.sh: building the game in $build"
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null || fail "cmake could not configure $build"
fi
cmake --build "$build" --target shooter -j4 >/dev/null || fail "the game did not build in $build"
exe="$build/bin/shooter"
[ -x "$exe" ] || fail "no game at $exe after the build"

work=$(mktemp -d "${TMPDIR:-/tmp}/olshots.XXXXXX")

# --- display -----------------------------------------------------------------------------------
# -displayfd: the server picks a free display and writes its number once it accepts clients.
# -noreset: a server that resets when its last client leaves refuses clients during the reset.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  grep -q '^[0-9]' "$work/display" 2>/dev/null && break
  kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  sleep 0.1
done
grep -q '^[0-9]' "$work/display" || fail "Xvfb gave no display within 10 s"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY

# --- game --------------------------------------------------------------------------------------
running() { kill -0 "$game_pid" 2>/dev/null; }
logged() { grep -qF "$1" "$work/log.txt" 2>/dev/null; }
need_game() {  # need_game WHAT: fails when the game has ended
  running || fail "the game ended while $1; its output:
$(cat "$work/game.out" 2>/dev/null)
log.txt:
$(cat "$work/log.txt" 2>/dev/null)"
}
wait_for() {  # wait_for SECONDS WHAT CMD...: polls CMD while the game runs
  local seconds=$1 what=$2; shift 2
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    need_game "waiting for $what"
    sleep 0.1
  done
  fail "no $what within $seconds s"
}
x() {  # x ARGS...: xdotool, failing clearly
  xdotool "$@" || fail "xdotool $* failed"
}
hold() {  # hold SECONDS KEY...: keys down together, then up (the game polls its key array)
  local seconds=$1; shift
  x keydown "$@"; sleep "$seconds"; x keyup "$@"
}

(cd "$work" && exec "$exe") >"$work/game.out" 2>&1 &
game_pid=$!

window=""
find_window() {  # Allegro also makes an unmapped helper window, which --onlyvisible skips
  window=$(xdotool search --onlyvisible --class allegro 2>/dev/null | head -n 1)
  [ -n "$window" ]
}
wait_for 30 "game window" find_window
geometry=$(xdotool getwindowgeometry --shell "$window") || fail "xdotool could not read the window's geometry"
eval "$geometry"
if [ "${WIDTH:-}" != 1024 ] || [ "${HEIGHT:-}" != 768 ]; then
  fail "the game window is ${WIDTH:-?}x${HEIGHT:-?}, not 1024x768"
fi
crop="${WIDTH}x${HEIGHT}+${X}+${Y}"
# With no window manager, keys go to the window under the pointer.
x mousemove --window "$window" 512 384
x windowfocus --sync "$window"

shot() {  # shot FILE: the game window, as a full-colour PNG
  need_game "taking $(basename "$1")"
  import -window root -crop "$crop" +repage -strip \
    -define png:compression-level=9 -define png:compression-strategy=1 -define png:exclude-chunks=date,time \
    "$1" || fail "import could not capture the screen"
}
busiest() {  # busiest FILE...: the largest PNG, the frame with the most going on in it
  stat -c '%s %n' "$@" | sort -n | tail -n 1 | cut -d ' ' -f 2-
}

# --- title screen ------------------------------------------------------------------------------
wait_for 30 "title screen" logged "entering splash"
# Let the title letters leave their start, the first high-score line rise and fireworks go off.
for i in 1 2 3 4 5 6; do sleep 0.8; shot "$work/title-$i.png"; done
title=$(busiest "$work"/title-*.png)

# --- play --------------------------------------------------------------------------------------
entered() { logged "Entering game..."; }
for _ in $(seq 40); do
  entered && break
  need_game "pressing Enter on the title"
  hold 0.15 Return
  sleep 0.1
done
entered || fail "Enter on the title did not start a game"

# Fire all along (the left button held) while the aim sweeps round the ship, so the spray meets
# what comes. The ship starts near the battlefield's top left corner: it flies towards the
# middle first, then darts to and fro under short key holds. Asteroids come from game second 3
# on; the pictures, taken from the ninth leg on (some five seconds in, to about fourteen), show
# them with the shots and the explosions.
aims=()
while read -r ax ay; do aims+=("$ax $ay"); done < <(
  awk 'BEGIN { for (i = 0; i < 12; i++) { a = i * 3.14159265 / 6; printf "%d %d\n", 512 + 280 * cos(a), 384 - 280 * sin(a) } }')
aim=0
sweep() {  # sweep N: N steps of the aim, 0.1 s each
  for _ in $(seq "$1"); do
    # shellcheck disable=SC2086  # one word per coordinate
    x mousemove ${aims[$aim]}
    aim=$(((aim + 1) % ${#aims[@]}))
    sleep 0.1
  done
}
legs=("Right" "Left" "Up" "Down" "Right Up" "Left Down" "Left Up" "Right Down")
x mousemove 512 100 mousedown 1
x keydown Right Down
sweep 6
x keyup Right Down
for leg in $(seq 0 23); do
  need_game "playing"
  keys=${legs[$((leg % ${#legs[@]}))]}
  # shellcheck disable=SC2086  # one word per key
  x keydown $keys
  sweep 2
  # shellcheck disable=SC2086
  x keyup $keys
  sweep 3
  [ "$leg" -lt 8 ] || shot "$work/play-$leg.png"
done
x mouseup 1
play=$(busiest "$work"/play-*.png)

# TERM ends the game as a logout would: through its normal shut-down, its log closed, and then by
# the TERM itself, which the shell shows as 143 (128 + 15).
kill -TERM "$game_pid"
for _ in $(seq 50); do running || break; sleep 0.1; done
running && fail "the game still runs 5 s after TERM"
status=0
wait "$game_pid" || status=$?
game_pid=""
[ "$status" -eq 143 ] || fail "the game ended with status $status on TERM, not by it (143)"
tail -n 1 "$work/log.txt" | grep -q '^Log successfully closed on ' || fail "the game's log was not closed:
$(cat "$work/log.txt")"

# 256 colours without dithering: indistinguishable on these dark, glowing scenes, and under half the
# size of the full-colour file.
publish() {  # publish FRAME NAME
  convert "$1" -strip +dither -colors 256 -define png:compression-level=9 \
    -define png:exclude-chunks=date,time "PNG8:$out/$2" || fail "convert could not write $out/$2"
}
mkdir -p "$out"
publish "$title" title.png
publish "$play" play.png
echo "wrote $out/title.png ($(stat -c %s "$out/title.png") bytes) and $out/play.png ($(stat -c %s "$out/play.png") bytes)"
