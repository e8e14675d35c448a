#!/usr/bin/env bash
# Writes PNG pictures of the report preview window, the designer and the viewer's windows, drawn on a virtual X display
# (Xvfb) of each common screen size, for people to look at. Not part of CI.
#
#   scripts/screenshots.sh [output folder]
#
# The build folder is build-tests/ (as scripts/run-tests.sh) unless TREVOLAN_BUILD_DIR names another; the pictures go to
# <build folder>/screenshots/<width>x<height>/ unless a folder is given.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${TREVOLAN_BUILD_DIR:-$root/build-tests}
output=${1:-$build/screenshots}

command -v xvfb-run >/dev/null || { echo "xvfb-run is missing; run scripts/setup.sh" >&2; exit 1; }
[[ -f "$build/CMakeCache.txt" ]] || cmake -S "$root" -B "$build" -G Ninja
cmake --build "$build" --target report_gui_tests viewer_gui_tests

for size in 1920x1080 1366x768; do
  folder="$output/$size"
  mkdir -p "$folder"
  folder=$(cd "$folder" && pwd)
  TREVOLAN_SCREENSHOT_FOLDER="$folder" QT_QPA_PLATFORM=xcb \
    xvfb-run --auto-servernum --server-args="-screen 0 ${size}x24" \
    "$build/tests/report_gui_tests" --gtest_filter='Screenshots.*'
  TREVOLAN_SCREENSHOT_FOLDER="$folder" QT_QPA_PLATFORM=xcb \
    xvfb-run --auto-servernum --server-args="-screen 0 ${size}x24" \
    "$build/tests/viewer_gui_tests" --gtest_filter='ViewerScreenshots.*'
  ls -1 "$folder"/*.png
done
