#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) in build-fuzz and runs each one for
# a bounded time, starting from its seeds in tests/fuzz/NAME/seeds (a target without seeds starts
# from an empty corpus). Any finding (a crash, a sanitizer report, a failed check, a leak, a
# hang) fails the run; the input that showed it is kept in build-fuzz/findings/NAME.
#   tools/fuzz.sh [SECONDS [NAME...]]   SECONDS per target (default 60), all targets by default
#   tools/fuzz.sh --list [NAME...]      each target and the corpus it starts from; builds nothing
# OL_FUZZ_SOURCES and OL_FUZZ_BUILD stand for tests/fuzz and build-fuzz (for the script's tests).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
sources=${OL_FUZZ_SOURCES:-$root/tests/fuzz}
build=${OL_FUZZ_BUILD:-$root/build-fuzz}

list=0
if [ "${1:-}" = "--list" ]; then
  list=1
  shift
else
  seconds=${1:-60}
  shift || true
  if ! [[ $seconds =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    echo "usage: $0 [SECONDS [NAME...]] | --list [NAME...]   (SECONDS: a whole number above 0)" >&2
    exit 2
  fi
fi

# What is built is what is fuzzed: one target for each NAME.cpp, with seeds or without.
targets=()
for src in "$sources"/*.cpp; do
  [ -e "$src" ] && targets+=("$(basename "$src" .cpp)")
done
if [ ${#targets[@]} -eq 0 ]; then
  echo "No fuzz targets (NAME.cpp) in $sources" >&2
  exit 2
fi
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  names=("${targets[@]}")
fi
for name in "${names[@]}"; do
  if ! printf '%s\n' "${targets[@]}" | grep -qxF -- "$name"; then
    echo "There is no fuzz target named $name (targets: ${targets[*]})" >&2
    exit 2
  fi
done

seeds_of() {  # seeds_of NAME: the seeds folder, or nothing when the target has none
  if [ -d "$sources/$1/seeds" ]; then echo "$sources/$1/seeds"; fi
}

if [ "$list" -eq 1 ]; then
  for name in "${names[@]}"; do
    seeds=$(seeds_of "$name")
    printf '%s\t%s\n' "$name" "${seeds:-no seeds: an empty corpus}"
  done
  exit 0
fi

# The scratch corpus of the target being fuzzed goes on every way out, an interruption included.
corpus=""
trap '[ -z "$corpus" ] || rm -rf "$corpus"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOL_FUZZ=ON \
  -DBUILD_TESTING=OFF -DOL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzzers

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
failed=()
kept=()
# The findings of a target, each as "MTIME PATH": the folder keeps those of earlier runs too.
findings_of() {
  find "$1" -type f -printf '%T@ %p\0' | sort -z
}
for name in "${names[@]}"; do
  # New corpus units go to a scratch folder; the committed seeds are only read.
  corpus=$(mktemp -d "${TMPDIR:-/tmp}/olfuzz-corpus.XXXXXX")
  seeds=$(seeds_of "$name")
  findings="$build/findings/$name"
  mkdir -p "$findings"
  declare -A before=()
  while IFS= read -r -d '' found; do before[$found]=1; done < <(findings_of "$findings")
  echo "== fuzz_$name: ${seconds}s"
  [ -n "$seeds" ] || echo "no seeds: fuzzing $name from an empty corpus"
  # Progress lines and the suggested dictionary are left out of the log; findings are not.
  if ! "$build/bin/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=1024 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" ${seeds:+"$seeds"} 2>&1 |
      sed -E '/^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)/d; /^###### Recommended dictionary/,/^###### End of recommended dictionary/d'; then
    failed+=("$name")
    # Only what this run wrote, a finding of an earlier run written again included: a fuzzer
    # killed from outside writes nothing.
    while IFS= read -r -d '' found; do
      [ -n "${before[$found]:-}" ] || kept+=("${found#* }")
    done < <(findings_of "$findings")
  fi
  unset before
  rm -rf "$corpus"
  corpus=""
done
if [ ${#failed[@]} -gt 0 ]; then
  if [ ${#kept[@]} -gt 0 ]; then
    echo "Fuzzing found faults in: ${failed[*]} (inputs kept in $build/findings)" >&2
    printf '  %s\n' "${kept[@]}" >&2
  else
    echo "Fuzzing found faults in: ${failed[*]} (no input was kept)" >&2
  fi
  exit 1
fi
echo "Fuzzing found nothing."
