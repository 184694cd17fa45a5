#!/usr/bin/env bash
# Runs one test process in a fresh temporary working directory.
#   run_test.sh MODE SANITIZED EXE [ARGS...]
# MODE: unit (no display), gl (a display: the shared one in $DISPLAY, or a private Xvfb),
#       e2e (always a private Xvfb, so injected input reaches only this test's windows).
set -u
mode=$1; sanitized=$2; shift 2

# Listing tests needs neither a display nor a scratch folder.
for a in "$@"; do
  if [ "$a" = "--gtest_list_tests" ]; then exec "$@"; fi
done

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export LSAN_OPTIONS="suppressions=$here/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS="detect_odr_violation=0:abort_on_error=0"
preload=()
if [ "$sanitized" = "1" ] && [ "$mode" != "unit" ]; then
  # Mesa's driver is unloaded before LeakSanitizer runs; keep it mapped so its frames resolve.
  # Only the test process (and the game it starts) get it: X tools would fail LeakSanitizer.
  dri=/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so
  preload=(env "LD_PRELOAD=$(g++ -print-file-name=libasan.so) $dri")
fi

work=""
xlog=""
xpid=""
tpid=""
passed=""
# Every way out goes through here: the test's end, its failure, and a signal (the traps below
# turn each into an exit). The test goes first together with whatever it started and left
# behind (the game, X tools), all in the test's own process group; then the X server.
# A time-out of ctest kills with SIGKILL, which no trap sees, but ctest then kills every
# descendant of this script itself.
cleanup() {
  # A second signal (a second TERM, a double Ctrl-C) must not cut it short: the traps below would
  # exit from inside it and leave the files, even the X server, behind.
  trap '' HUP INT TERM
  if [ -n "$tpid" ]; then kill -KILL -- "-$tpid" 2>/dev/null; wait "$tpid" 2>/dev/null; fi
  if [ -n "$xpid" ]; then kill "$xpid" 2>/dev/null; wait "$xpid" 2>/dev/null; fi
  [ -z "$xlog" ] || rm -f "$xlog"
  # OL_KEEP_TMP keeps the folder of a test that did not pass; a passing one's always goes.
  if [ -n "$work" ] && { [ -z "${OL_KEEP_TMP:-}" ] || [ -n "$passed" ]; }; then rm -rf "$work"; fi
}
trap cleanup EXIT
# While the temporary files are made, a signal is only noted: an exit between making one and
# knowing its name would leave it behind.
pending=""
trap 'pending=129' HUP
trap 'pending=130' INT
trap 'pending=143' TERM
work=$(mktemp -d "${TMPDIR:-/tmp}/oltest.XXXXXX") || exit 1
xlog=$(mktemp "${TMPDIR:-/tmp}/oltest-xvfb.XXXXXX") || exit 1
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
[ -z "$pending" ] || exit "$pending"
cd "$work" || exit 1

# A private X server on a display number it picks itself (-displayfd: the number is claimed by
# the server's own lock file, so parallel tests never collide) and writes once it accepts
# clients. -noreset: without it the server resets when its last client leaves, and a client
# connecting during the reset (the program just after a probe) is refused.
private_display() {
  exec {xfd}< <(exec Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp -noreset 2>"$xlog")
  xpid=$!
  local num=""
  if ! read -r -t 120 num <&"$xfd" || [ -z "$num" ]; then
    echo "run_test.sh: Xvfb did not start:" >&2
    cat "$xlog" >&2
    exit 1
  fi
  export DISPLAY=":$num"
}

# The test runs in a process group of its own (job control gives a background job one), waited
# for in the background, so that a signal reaches the traps at once and the cleanup can end the
# whole group. Not in a session of its own: the kernel's scheduler shares the processor out
# between sessions first, and a game that never yields then starves its test's X tools.
run() {
  set -m
  "$@" &
  tpid=$!
  set +m
  wait "$tpid"
}

case "$mode" in
  unit) unset DISPLAY; run "$@" ;;
  gl)   [ -n "${DISPLAY:-}" ] || private_display; run "${preload[@]}" "$@" ;;
  e2e)  private_display; run "${preload[@]}" "$@" ;;
  *)    echo "run_test.sh: unknown mode $mode" >&2; exit 2 ;;
esac
rc=$?
if [ $rc -eq 0 ]; then
  passed=1
else
  if [ -n "${OL_KEEP_TMP:-}" ]; then
    echo "run_test.sh: the working folder stays: $work" >&2
  else
    echo "run_test.sh: the working folder goes; rerun with OL_KEEP_TMP=1 to keep $work" >&2
  fi
fi
exit $rc
