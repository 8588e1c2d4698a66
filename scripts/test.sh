#!/usr/bin/env bash
# Runs the whole test suite under a virtual X display: the release build's checks (the plug-ins
# in real hosts and the engine's kernels as they ship), the unit tests built with
# AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer (with clang, which also gives the
# fuzz targets, each run for a few seconds), and the threading tests built with ThreadSanitizer.
# Each build compiles only what it runs, so a cold run stays short on a small machine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# The editors of plug-ins the host tests load must not ask the update service on the internet.
export KX_NO_UPDATE_CHECK=1
# A new warning in our own code fails the run (JUCE's never count).
export KX_WERROR=ON

jobs=$(nproc)
run_ctest() {
  local dir=$1; shift
  xvfb-run -a ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" "$@"
}

bash scripts/build.sh release kx_release_checks
run_ctest build -L 'host|release'

bash scripts/build.sh asan
# Leaks fail the run; scripts/lsan.supp lists only what third-party code keeps, each entry with
# its reason.
ASAN_OPTIONS=detect_leaks=1:strict_init_order=1 LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp" \
  UBSAN_OPTIONS=print_stacktrace=1 run_ctest build-asan -L unit
bash scripts/fuzz.sh 5

bash scripts/build.sh tsan
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" run_ctest build-tsan -L threads
