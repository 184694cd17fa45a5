#!/usr/bin/env bash
# Sets up a Debian 12 machine for this project and builds it.
#   tools/setup.sh play    install, build the game alone (no tests), start it
#   tools/setup.sh test    install, build, run every test (plain build, then ASan + UBSan),
#                          then each fuzz target for a minute
#   tools/setup.sh build   install and build only
#   tools/setup.sh check [DIR]
#                          run the tests of a build already made (DIR, default build, relative
#                          to the source tree); installs and builds nothing
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
what=${1:-build}
jobs=$(nproc)

case "$what" in
  play|test|build|check) ;;
  *) echo "usage: $0 play|test|build|check [DIR]" >&2; exit 2 ;;
esac

packages=(
  # build
  g++ cmake make pkg-config
  liballegro4-dev liballeggl4-dev libloadpng4-dev libfreetype-dev
  libgl1-mesa-dev libglu1-mesa-dev libpng-dev zlib1g-dev
  # OpenGL without a GPU
  libgl1-mesa-dri libglx-mesa0 mesa-utils
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libx11-dev
  xvfb xauth xdotool imagemagick procps
  # the locale sources a test makes a locale with a comma as decimal mark from
  locales
  # fonts the data folder is made from and the text tests read
  fonts-dejavu-core fonts-liberation
  # fuzzing (libFuzzer comes with clang's run-time libraries)
  clang libclang-rt-dev
)

# The step that runs now (a build, a test run, fuzzing) and the X server of a test run, stopped
# on every way out: a failed step ends the script through set -e, an interrupted one through the
# signal traps, both by way of the EXIT trap. The tests go before the X server they draw on.
step_pid=""
xvfb_pid=""
xvfb_log=""
stop_step() {
  [ -n "$step_pid" ] || return 0
  # A TERM to the step's whole group reaches all it started: every tests/run_test.sh under
  # ctest then ends its own test and X server. A CONT after it, so that a stopped step takes
  # its TERM now. A step only just started may not have made its group yet (a TERM to it alone
  # could come before it lets bash's handler go, and be lost): the TERM waits for the group.
  # What still runs 10 s on (a program that ignores TERM) is killed, so that nothing of the
  # step outlives the script. The 10 s are the clock's: on a loaded machine each sleep takes
  # longer than it asks for. The clock in microseconds is its digits alone: bash writes it with
  # the locale's decimal mark, a comma in many, which arithmetic would take for an operator.
  local deadline=$((${EPOCHREALTIME//[!0-9]/} + 10000000)) termed=""
  while ((${EPOCHREALTIME//[!0-9]/} < deadline)); do
    if kill -0 -- "-$step_pid" 2>/dev/null; then
      if [ -z "$termed" ]; then
        kill -TERM -- "-$step_pid" 2>/dev/null || true
        kill -CONT -- "-$step_pid" 2>/dev/null || true
        termed=1
      fi
    elif ! kill -0 "$step_pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  # The step alone only while it never had its group: a pid long gone may be another's now.
  if [ -n "$termed" ]; then
    kill -KILL -- "-$step_pid" 2>/dev/null || true
  else
    kill -KILL "$step_pid" 2>/dev/null || true
  fi
  wait "$step_pid" 2>/dev/null || true
  step_pid=""
}
stop_display() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
  fi
  [ -z "$xvfb_log" ] || rm -f "$xvfb_log"
  xvfb_log=""
}
finish() {
  # A second signal must not cut the clean-up short; it is bounded anyway.
  trap '' HUP INT TERM
  stop_step
  stop_display
}
# Where the script starts something and must know its name to end it (a step's pid, the X
# server's log file), a signal is only noted until it does: an exit in between would leave that
# thing behind. act_on_signals then acts on one noted meanwhile.
deferred=""
defer_signals() {
  deferred=""
  trap 'deferred=129' HUP
  trap 'deferred=130' INT
  trap 'deferred=143' TERM
}
act_on_signals() {
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  [ -z "$deferred" ] || exit "$deferred"
}
trap finish EXIT
act_on_signals

# The traps are set before the installation: bash runs a trap only once its foreground child
# returns, so a signal lets apt-get end its work (an install stopped halfway is worse than one waited for)
# and then ends the script before it starts anything more.
install_packages() {
  local p sudo=""
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
  fi
}
[ "$what" = check ] || install_packages

# bash runs a trap only once its foreground child returns, which for a build, a test run or
# fuzzing can be minutes: each step runs in the background and is waited for, so that a signal
# takes effect at once. In a session of its own, which is also a process group of its own whose
# id is the step's pid: stop_step reaches the step and all it started, and nothing else. Out of
# the terminal's session, a step writing to it is never stopped (stty tostop), and it has no
# terminal to read. The scheduler's autogroups share the processor out between sessions first
# (the reason tests/run_test.sh keeps each test in its caller's session): the whole step is one
# session, so a game and the X tools of its test still share one. The shared X server stays in
# the script's: an autogroup of its own keeps its share however many tests draw on it. bash
# ignores INT and QUIT in a background command without job control, and a program started with
# a signal ignored cannot catch it: env gives the step their defaults back.
run_step() {  # run_step COMMAND [ARGS...]; the command's status
  local status=0
  defer_signals
  setsid env --default-signal=INT,QUIT "$@" </dev/null &
  step_pid=$!
  act_on_signals
  wait "$step_pid" || status=$?
  stop_step
  return "$status"
}

configure() {  # configure DIR [cmake options...]
  local dir=$1; shift
  run_step cmake -S "$root" -B "$dir" "$@" >/dev/null
}
build() {  # build DIR [cmake options...]
  configure "$@"
  run_step cmake --build "$1" -j "$jobs"
}
# Playing needs the game and the data folders beside it (shooter depends on rundata), not the
# tests and benchmarks, which take most of the build. The folder is configured as for build, so
# that a later build or test goes on from it.
build_game() {  # build_game DIR
  configure "$1"
  run_step cmake --build "$1" -j "$jobs" --target shooter
}

run_tests() {  # run_tests DIR
  # One shared display for the drawing tests; end-to-end tests start their own. The server
  # picks a free display number and writes it once it accepts clients; -noreset keeps it from
  # resetting (and refusing clients) each time its last client leaves.
  local xfd disp status=0
  defer_signals
  xvfb_log=$(mktemp "${TMPDIR:-/tmp}/olci-xvfb.XXXXXX")
  exec {xfd}< <(exec Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset 2>"$xvfb_log")
  xvfb_pid=$!
  act_on_signals
  if ! read -r -t 120 disp <&"$xfd" || [ -z "$disp" ]; then
    echo "Xvfb did not start:" >&2
    cat "$xvfb_log" >&2
    return 1
  fi
  exec {xfd}<&-
  rm -f "$xvfb_log"
  xvfb_log=""
  # --no-tests=error: a build configured without its tests must not pass as green.
  run_step env DISPLAY=":$disp" ctest --test-dir "$1" -j "$jobs" --output-on-failure --timeout 300 \
    --no-tests=error || status=$?
  stop_display
  return "$status"
}

case "$what" in
  build) build build ;;
  play)  build_game build; cd build/bin && exec ./shooter ;;
  test)
    build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    run_tests build
    build build-asan -DCMAKE_BUILD_TYPE=Debug -DOL_SANITIZE=ON
    run_tests build-asan
    run_step tools/fuzz.sh 60
    ;;
  check)
    dir=${2:-build}
    if [ ! -d "$dir" ]; then
      echo "No build folder $dir: make one first (tools/setup.sh build)" >&2
      exit 2
    fi
    run_tests "$dir"
    ;;
esac
