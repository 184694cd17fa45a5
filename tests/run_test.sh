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

work=$(mktemp -d "${TMPDIR:-/tmp}/oltest.XXXXXX")
cleanup() { [ -n "${OL_KEEP_TMP:-}" ] || rm -rf "$work"; }
trap cleanup EXIT
cd "$work" || exit 1

xvfb=(xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp")
case "$mode" in
  unit) unset DISPLAY; "$@" ;;
  gl)   if [ -n "${DISPLAY:-}" ]; then "${preload[@]}" "$@"; else "${xvfb[@]}" "${preload[@]}" "$@"; fi ;;
  e2e)  unset DISPLAY; "${xvfb[@]}" "${preload[@]}" "$@" ;;
  *)    echo "run_test.sh: unknown mode $mode" >&2; exit 2 ;;
esac
rc=$?
[ $rc -eq 0 ] || echo "run_test.sh: kept nothing; rerun with OL_KEEP_TMP=1 to keep $work" >&2
exit $rc
