#!/usr/bin/env bash
# Configures and builds one configuration: every target, or only the targets named.
#   scripts/build.sh [release|asan|tsan] [target...]   (default release, every target)
#   KX_WERROR=ON|OFF: fail on a warning in our own code, or not (unset: as configured before)
set -euo pipefail
cd "$(dirname "$0")/.."

config=${1:-release}
shift $(( $# > 0 ? 1 : 0 ))
targets=()
[ $# -eq 0 ] || targets=(--target "$@")
case "$config" in
  release) dir=build;      args=(-DCMAKE_BUILD_TYPE=Release) ;;
  # clang, so that the same build also gives the libFuzzer targets (scripts/fuzz.sh). The sanitizer
  # builds compile in unity batches: most of a test file's time goes into parsing the same headers,
  # and a batch parses them once (cmake/KXTargets.cmake keeps apart what cannot share a batch).
  asan)    dir=build-asan; args=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Debug
                                 -DKX_SANITIZE=address,undefined -DKX_FUZZ=ON -DKX_BUILD_PLUGINS=OFF -DKX_BUILD_BENCH=OFF
                                 -DCMAKE_UNITY_BUILD=ON) ;;
  # The threading build also links the VST3 and VST2 libraries for the test host's soak.
  tsan)    dir=build-tsan; args=(-DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=thread -DKX_BUILD_PLUGINS=OFF -DKX_BUILD_BENCH=OFF
                                 -DKX_BUILD_HOST_SOAK=ON -DCMAKE_UNITY_BUILD=ON) ;;
  *) echo "unknown configuration: $config" >&2; exit 2 ;;
esac
# KX_WERROR=ON makes any warning in our own code fail the build (scripts/test.sh sets it). Unset,
# the folder keeps what it was configured with.
[ -z "${KX_WERROR:-}" ] || args+=(-DKX_WERROR="$KX_WERROR")

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/kx-ccache}
# Let clones in other folders (CI) share the cache, debug builds included.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
# A build folder configured for another compiler cannot switch in place.
wanted=$(printf '%s\n' "${args[@]}" | sed -n 's/^-DCMAKE_CXX_COMPILER=//p')
if [ -n "$wanted" ] && [ -f "$dir/CMakeCache.txt" ] \
   && ! grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=\(.*/\)\?$wanted\$" "$dir/CMakeCache.txt"; then
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
cmake -S . -B "$dir" -G Ninja "${args[@]}" > /dev/null
# KX_JOBS caps the parallel jobs when several builds share the machine.
cmake --build "$dir" --parallel "${KX_JOBS:-$(nproc)}" "${targets[@]}"
