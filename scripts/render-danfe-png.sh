#!/usr/bin/env bash
# Renders page 1 of the portrait and the landscape DANFE of the bundled sample invoice as PNG
# pictures, for a look at the templates. They land in <build folder>/danfe-png, never in the
# sources.
#
#   scripts/render-danfe-png.sh [build folder]     (default: build-tests, as scripts/run-tests.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-tests}"
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S . -B "$build" -G Ninja
fi
cmake --build "$build" --target danfe_tests
out="$(realpath "$build")/danfe-png"
mkdir -p "$out"
TREVOLAN_DANFE_RENDER_FOLDER="$out" "$build/tests/danfe_tests" \
  --gtest_filter='DanfeLayoutTest.BundledSampleInBothLayouts' --gtest_brief=1
for layout in Retrato Paisagem; do
  pdftoppm -r 150 -f 1 -l 1 -png -singlefile "$out/sample-$layout.pdf" "$out/sample-$layout"
  echo "$out/sample-$layout.png"
done
