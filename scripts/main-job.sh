#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the main job: the DANFE of the bundled sample
# invoice, written as a PDF by the console exporter pelvorant.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build_dir=$(realpath -m "${BUILD_DIR:-build}")
echo "Built into $build_dir/bin:"
ls "$build_dir/bin"
"$build_dir/bin/pelvorant" data/Exemplos/nfe-exemplo.xml -P "$build_dir"
echo "Wrote the sample invoice's DANFE to $build_dir/nfe-exemplo.pdf"
