#!/usr/bin/env bash
# The window app records its run and plays it back: a bot run of level 1 leaves a replay in the
# data folder, which phalanx-sim replays with every hash equal and the window app plays back at
# speed 4 to the end; with its seed changed the window app stops at frame 60 and says so.
# Usage: run_replay_test.sh APP SIM BUILD_JSON WORK_DIR
set -euo pipefail
app=$1 sim=$2 build=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
export XDG_DATA_HOME=$work/data
log="$work/app.log"
# A virtual X server of the test's own: xvfb-run's exit status also reports its clean-up, which a
# busy machine sometimes fails, hiding the app's own status.
source "$(dirname "$0")/xvfb_session.sh"
window() { "$app" "$@"; }

window --level 1 --bot --frames 300 > /dev/null 2> "$work/record.log"
recorded=("$XDG_DATA_HOME"/phalanx/replays/*_level1_unfinished.replay)
[ -f "${recorded[0]}" ] || { echo "no replay recorded"; ls -R "$XDG_DATA_HOME"; exit 1; }
"$sim" replay "${recorded[0]}" --build "$build"

window --replay "${recorded[0]}" --speed 4 --frames 80 > /dev/null 2> "$work/play.log"
grep -q "replayed 300 frames, every state hash equal" "$work/play.log" || { cat "$work/play.log"; exit 1; }

# The same input with another seed: the soldiers' idle animations start elsewhere.
sed '1s/"seed":1,/"seed":2,/' "${recorded[0]}" > "$work/other-seed.replay"
status=0
window --replay "$work/other-seed.replay" --speed 4 --frames 30 > /dev/null 2> "$work/differs.log" || status=$?
[ "$status" -eq 1 ] || { echo "a differing replay exits with $status, not 1"; cat "$work/differs.log"; exit 1; }
grep -q "the replay differs from its recording at frame 60: state hash" "$work/differs.log" || { cat "$work/differs.log"; exit 1; }
echo "window replays: ok"
