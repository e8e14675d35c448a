#!/bin/bash
# Instructions per iteration of one benchmark, counted by callgrind, for machines without
# hardware counters. Only the calls of the benchmark's out-of-line iteration function are counted
# (set-up and warm-up are not); every repetition runs it once.
#
#   bench/callgrind_instructions.sh build-tests/bench/nfe_roads_bench 'ConvertPublicTxtNote/1$' ConvertRecNote
set -euo pipefail
if [ $# -ne 3 ]; then
    echo "usage: $0 BENCH_PROGRAM BENCHMARK_FILTER ITERATION_FUNCTION" >&2
    exit 2
fi
program=$1 filter=$2 function=$3
repetitions=5
output=$(mktemp)
trap 'rm -f "$output"' EXIT
valgrind --tool=callgrind --callgrind-out-file="$output" --toggle-collect="*${function}*" \
    "$program" --benchmark_filter="$filter" --benchmark_min_time=0 \
    --benchmark_repetitions=$repetitions >/dev/null 2>&1
total=$(sed -n 's/^totals: *//p' "$output")
echo "$filter: $((total / repetitions)) instructions per iteration"
