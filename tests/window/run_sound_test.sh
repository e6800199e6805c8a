#!/usr/bin/env bash
# Records the window app's sound through OpenAL's wave writer while the autopilot plays a level
# to its end, then checks the recording is not silence and the app started every expected clip.
# Usage: run_sound_test.sh APP CHECKER LEVEL FRAMES WORK_DIR CLIP...
set -euo pipefail
app=$1 checker=$2 level=$3 frames=$4 work=$5
shift 5
mkdir -p "$work"
wave="$work/level$level.wav" log="$work/level$level-voices.jsonl" conf="$work/alsoft-level$level.conf"
rm -f "$wave" "$log"
printf '[general]\ndrivers = wave\n[wave]\nfile = %s\n' "$wave" > "$conf"
ALSOFT_CONF="$conf" "$(dirname "$0")/with_xvfb.sh" 1280x1024x24 "$app" --level "$level" --bot --frames "$frames" \
  --size 390x844 --sound-log "$log"
"$checker" "$wave" "$log" "$@"
