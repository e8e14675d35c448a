#!/usr/bin/env bash
# Sets the machine up, builds the programs into build/ (pelvorant, zuraruza, libtrevolan.so with
# the window plug-in it loads, and the copy of data/ beside them; no tests, no benchmarks) and runs
# the main job: the DANFE of the bundled sample invoice, written as a PDF by the console exporter
# pelvorant. scripts/run-tests.sh builds the tests in a folder of its own.
# The programs are optimised as CI's plain build compiles and tests them (-O2, no debug
# information, the largest libraries in batches), not at CMake's Release -O3, which CI never
# builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export BUILD_DIR=${BUILD_DIR:-build}
BUILD_TYPE=RelWithDebInfo DEBUG_INFO=none TESTS=OFF BENCH=OFF UNITY=ON \
  bash scripts/build.sh pelvorant zuraruza trevolan trevolan_windows copy_data
build_dir=$(realpath -m "$BUILD_DIR")
echo "Built into $build_dir/bin:"
ls "$build_dir/bin"
"$build_dir/bin/pelvorant" data/Exemplos/nfe-exemplo.xml -P "$build_dir"
echo "Wrote the sample invoice's DANFE to $build_dir/nfe-exemplo.pdf"
