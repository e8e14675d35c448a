#!/usr/bin/env bash
# Builds the whole tree with AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize/
# and runs the whole test suite there; extra arguments go to ctest.
set -euo pipefail
source "$(dirname "$0")/sanitizer_env.sh"
bash "$root/scripts/setup.sh"
sanitize_build
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$sanitize_build_dir" --no-tests=error --output-on-failure -j "${JOBS:-$(nproc)}" "$@"
