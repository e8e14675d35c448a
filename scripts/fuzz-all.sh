#!/usr/bin/env bash
# scripts/fuzz-all.sh [SECONDS]: runs every fuzz target of fuzz/ over its corpus, as the checked
# build last built them, side by side (JOBS at a time, one per core by default) so that the
# whole run takes about SECONDS (300 by default): each target gets SECONDS divided by the
# rounds the targets need, and never less than 10. Each target logs to
# build-sanitize/fuzz-NAME.log; the end of a failed target's log is shown, and the script fails
# when any target did.
set -euo pipefail
source "$(dirname "$0")/sanitizer_env.sh"
budget=${1:-300}
mapfile -t targets < <(cd "$root/fuzz" && ls *_fuzz.cpp | sed 's/_fuzz\.cpp$//')
parallel=${JOBS:-$(nproc)}
rounds=$(((${#targets[@]} + parallel - 1) / parallel))
seconds=$((budget / rounds))
((seconds >= 10)) || seconds=10
echo "fuzzing ${#targets[@]} targets, $parallel at a time, $seconds s each"

failed="$sanitize_build_dir/fuzz-failed"
rm -f "$failed"
for name in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= parallel)); do wait -n || true; done
  (FUZZ_SKIP_BUILD=1 bash "$root/scripts/fuzz.sh" "$name" "$seconds" \
    >"$sanitize_build_dir/fuzz-$name.log" 2>&1 || echo "$name" >>"$failed") &
done
wait
[[ -f "$failed" ]] || exit 0
while read -r name; do
  tail -n 60 "$sanitize_build_dir/fuzz-$name.log"
  echo "fuzz target $name failed" >&2
done <"$failed"
exit 1
