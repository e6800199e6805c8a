#!/usr/bin/env bash
# Runs each fuzz target for a bounded time: scripts/fuzz.sh BUILD_DIR SECONDS.
# Seeds are the level files (with the shared templates) for the loader and the scenario and bench
# files for the scenario parser; what the fuzzer adds goes to BUILD_DIR/corpus, inputs that fail
# to BUILD_DIR/findings. Exit status 1 when a target found anything.
set -euo pipefail

build=$1
seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)

declare -A seeds=(
  [scene_loader_fuzz]="$root/levels/*.json $root/levels/templates/*.json $root/levels/demo/*.json"
  [scenario_fuzz]="$root/tests/*/*.scenario.json $root/bench/*.json"
)

status=0
for target in scene_loader_fuzz scenario_fuzz; do
  seedDir="$build/seeds/$target"
  corpus="$build/corpus/$target"
  findings="$build/findings"
  rm -rf "$seedDir"
  mkdir -p "$seedDir" "$corpus" "$findings"
  # shellcheck disable=SC2086 # the globs are meant to expand
  cp ${seeds[$target]} "$seedDir/"
  echo "fuzz: $target for ${seconds}s from $(ls "$seedDir" | wc -l) seeds"
  set +e
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -rss_limit_mb=4096 -timeout=30 \
    -artifact_prefix="$findings/$target-" "$corpus" "$seedDir" > "$build/$target.log" 2>&1
  rc=$?
  set -e
  grep -E '^(#[0-9]+[[:space:]]+(INITED|DONE)|stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)|==[0-9]+==ERROR|SUMMARY)' \
    "$build/$target.log" || true
  if [ $rc -ne 0 ]; then
    echo "fuzz: $target found a failure; see $build/$target.log and $findings/" >&2
    status=1
  fi
done
exit $status
