#!/usr/bin/env bash
# Sets the machine up, builds everything and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
echo "Built into build/bin:"
ls build/bin
