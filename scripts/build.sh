#!/usr/bin/env bash
# Configures (once) and builds the whole tree into build/. DEBUG_INFO (full, lines or none) and
# BENCH (ON or OFF) choose what the first configure puts in.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
if [[ ! -f "$build_dir/build.ninja" ]]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
    -DTREVOLAN_DEBUG_INFO=${DEBUG_INFO:-full} -DTREVOLAN_WITH_BENCH=${BENCH:-ON} >/dev/null
fi
cmake --build "$build_dir" -j "$(nproc)"
