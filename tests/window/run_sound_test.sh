#!/usr/bin/env bash
# Records the window app's sound through OpenAL's wave writer while a pilot plays a level to its
# end, then checks the recording is not silence and the app started every expected clip.
# Usage: run_sound_test.sh APP CHECKER LEVEL FRAMES PILOT WORK_DIR CLIP...
# PILOT is "autopilot", or "random:SEED" for the random pilot with that seed.
set -euo pipefail
app=$1 checker=$2 level=$3 frames=$4 pilot=$5 work=$6
shift 6
case "$pilot" in
  autopilot) bot=(--bot) name="level$level" ;;
  random:*) bot=(--bot random --seed "${pilot#random:}") name="level$level-random${pilot#random:}" ;;
  *) echo "unknown pilot: $pilot" >&2; exit 2 ;;
esac
mkdir -p "$work"
wave="$work/$name.wav" log="$work/$name-voices.jsonl" conf="$work/alsoft-$name.conf"
rm -f "$wave" "$log"
printf '[general]\ndrivers = wave\n[wave]\nfile = %s\n' "$wave" > "$conf"
ALSOFT_CONF="$conf" "$(dirname "$0")/with_xvfb.sh" 1280x1024x24 "$app" --level "$level" "${bot[@]}" --frames "$frames" \
  --size 390x844 --sound-log "$log"
"$checker" "$wave" "$log" "$@"
