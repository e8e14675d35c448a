#!/usr/bin/env bash
# Sets the machine up, builds the whole tree with its tests and benchmarks into build-tests/ (or
# BUILD_DIR; see scripts/build.sh for the other knobs) and runs the whole test suite; extra
# arguments go to ctest. A build that holds no test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
export BUILD_DIR=${BUILD_DIR:-build-tests}
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --no-tests=error --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
