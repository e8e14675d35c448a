#!/usr/bin/env bash
# scripts/fuzz.sh NAME SECONDS [libFuzzer options...]: builds fuzz/NAME_fuzz.cpp in the checked
# build and runs it for SECONDS over its seed corpus fuzz/corpus/NAME. New inputs go to
# build-sanitize/fuzz/NAME-corpus, crashes to build-sanitize/fuzz/NAME-findings; the committed
# corpus is only read. Without NAME it lists the targets. FUZZ_SKIP_BUILD=1 runs the program as
# it was last built (several runs at once while the sources change).
set -euo pipefail
source "$(dirname "$0")/sanitizer_env.sh"
if (($# < 2)); then
  echo "usage: $0 NAME SECONDS [libFuzzer options...]" >&2
  echo "targets: $(cd "$root/fuzz" && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//' | tr '\n' ' ')" >&2
  exit 2
fi
name=$1 seconds=$2
shift 2
[[ -f "$root/fuzz/${name}_fuzz.cpp" ]] || { echo "no fuzz target $name" >&2; exit 2; }
[[ -n ${FUZZ_SKIP_BUILD:-} ]] || sanitize_build "fuzz_$name" >/dev/null
work="$sanitize_build_dir/fuzz/$name-corpus"
findings="$sanitize_build_dir/fuzz/$name-findings"
# The targets' scratch folders go here, so that a run that is stopped leaves nothing in /tmp.
export TMPDIR="$sanitize_build_dir/fuzz/tmp"
mkdir -p "$work" "$findings" "$TMPDIR"
# The 50 MB hostile inputs belong to the tests; here inputs stay small enough to run fast. An
# input may still take seconds under the sanitizers (a picture of a few hundred bytes may declare
# one at the pixel bound, and is decoded whole), so only a unit that runs far longer is a hang.
"$sanitize_build_dir/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 \
  -max_len=65536 -artifact_prefix="$findings/" -print_final_stats=1 "$@" \
  "$work" "$root/fuzz/corpus/$name"
