#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) in build-fuzz and runs each one for
# a bounded time, starting from its seeds in tests/fuzz/NAME/seeds. Any finding (a crash, a
# sanitizer report, a failed check, a leak, a hang) fails the run; the input that showed it is
# kept in build-fuzz/findings/NAME.
#   tools/fuzz.sh [SECONDS [NAME...]]   SECONDS per target (default 60), all targets by default
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
shift || true
build="$root/build-fuzz"

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOL_FUZZ=ON \
  -DBUILD_TESTING=OFF -DOL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for dir in "$root"/tests/fuzz/*/seeds; do names+=("$(basename "$(dirname "$dir")")"); done
fi

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=()
for name in "${names[@]}"; do
  # New corpus units go to a scratch folder; the committed seeds are only read.
  corpus=$(mktemp -d "${TMPDIR:-/tmp}/olfuzz-corpus.XXXXXX")
  findings="$build/findings/$name"
  mkdir -p "$findings"
  echo "== fuzz_$name: ${seconds}s"
  # Progress lines and the suggested dictionary are left out of the log; findings are not.
  if ! "$build/bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1024 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$root/tests/fuzz/$name/seeds" 2>&1 |
      sed -E '/^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)/d; /^###### Recommended dictionary/,/^###### End of recommended dictionary/d'; then
    failed+=("$name")
  fi
  rm -rf "$corpus"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]} (inputs kept in $build/findings)" >&2
  exit 1
fi
echo "Fuzzing found nothing."
