#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the main job: the DANFE of the bundled sample
# invoice, written as a PDF through libtrevolan.so by the example program that loads it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build_dir=$(realpath -m "${BUILD_DIR:-build}")
echo "Built into $build_dir/bin:"
ls "$build_dir/bin"
output="$build_dir/danfe-exemplo.pdf"
"$build_dir/bin/export_danfe" data/Exemplos/nfe-exemplo.xml "$output"
echo "Wrote the sample invoice's DANFE to $output"
