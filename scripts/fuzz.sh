#!/usr/bin/env bash
# Runs every libFuzzer target for a while, starting from seeds that the project's own writers
# make (kx_fuzz_seeds). The targets come out of the asan build (scripts/build.sh asan).
#   scripts/fuzz.sh [seconds per target, default 60] [build folder, default build-asan]
# The corpus grows in <build folder>/fuzz-corpus/<target>; a finding is written to
# <build folder>/fuzz-findings/ and ends the run with a failure.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
dir=${2:-build-asan}
bin="$dir/fuzz"

if [ ! -x "$bin/kx_fuzz_seeds" ]; then
  echo "fuzz: no targets in $bin; build them with scripts/build.sh asan (clang, -DKX_FUZZ=ON)" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seeds="$work/seeds"
# Every refused input is logged; the log and anything else the instances write stay out of the
# user's folders.
export XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
"$bin/kx_fuzz_seeds" "$seeds"

mkdir -p "$dir/fuzz-findings"

for target in "$bin"/kx_fuzz_*; do
  name=$(basename "$target")
  [ "$name" = kx_fuzz_seeds ] && continue
  corpus="$dir/fuzz-corpus/${name#kx_fuzz_}"
  mkdir -p "$corpus"
  echo "fuzz: $name for ${seconds}s"
  "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/fuzz-findings/$name-" "$corpus" "$seeds/${name#kx_fuzz_}" \
    > "$dir/fuzz-findings/$name.log" 2>&1 || {
      echo "fuzz: $name found a fault; its log:" >&2
      tail -n 60 "$dir/fuzz-findings/$name.log" >&2
      exit 1
    }
  { grep -E "^stat::(number_of_executed_units|new_units_added)" "$dir/fuzz-findings/$name.log" || true; } | tr '\n' ' '
  echo
done
