#!/usr/bin/env bash
# scripts/build.sh [targets...]: configures (once) and builds the given targets, or the whole tree
# with its tests and benchmarks, into BUILD_DIR (build-tests/ by default). The first configure
# takes BUILD_TYPE (RelWithDebInfo), DEBUG_INFO (full, lines or none), TESTS and BENCH (ON or
# OFF), UNITY (ON: the largest libraries compile in batches) and WERROR (ON: a compiler warning
# stops the build); JOBS caps the parallel compiles.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-tests}
if [[ ! -f "$build_dir/build.ninja" ]]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
    -DTREVOLAN_DEBUG_INFO=${DEBUG_INFO:-full} -DTREVOLAN_WITH_TESTS=${TESTS:-ON} \
    -DTREVOLAN_WITH_BENCH=${BENCH:-ON} -DTREVOLAN_UNITY_BUILD=${UNITY:-OFF} \
    -DTREVOLAN_WERROR=${WERROR:-OFF} >/dev/null
elif [[ ${TESTS:-ON} == ON ]] && grep -qx 'TREVOLAN_WITH_TESTS:BOOL=OFF' "$build_dir/CMakeCache.txt"; then
  # A folder first configured for the programs alone (scripts/main-job.sh) gets its tests.
  cmake -S . -B "$build_dir" -DTREVOLAN_WITH_TESTS=ON -DTREVOLAN_WITH_BENCH=${BENCH:-ON} >/dev/null
fi
targets=()
for target in "$@"; do targets+=(--target "$target"); done
cmake --build "$build_dir" -j "${JOBS:-$(nproc)}" "${targets[@]}"
