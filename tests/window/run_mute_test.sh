#!/usr/bin/env bash
# Clicks the HUD's sound button in the window app under a virtual X server, as a player would,
# then checks that the app wrote the muted setting and that its next run starts muted.
# Usage: run_mute_test.sh APP WORK_DIR
set -euo pipefail
app=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
export XDG_DATA_HOME="$work/data"
settings="$XDG_DATA_HOME/phalanx/preferences.json"
"$(dirname "$0")/with_xvfb.sh" 1280x1024x24 bash -c '
  set -euo pipefail
  "$0" --level 1 --size 540x960 &
  pid=$!
  window=$(xdotool search --sync --name "^Phalanx$" | head -n 1)
  sleep 1
  # The button is 100 x 100 reference pixels, 40 from the top right corner; the HUD scales by the
  # screen'"'"'s shorter side against 1080, so at 540 x 960 its centre is 45 pixels in from each edge.
  xdotool mousemove --window "$window" 495 45 click 1
  sleep 1
  xdotool key --window "$window" Escape
  wait "$pid"
' "$app"
grep -q '"muted": *true' "$settings" || { echo "the click did not mute the game: $(cat "$settings" 2>&1)"; exit 1; }
"$(dirname "$0")/with_xvfb.sh" 1280x1024x24 "$app" --level 1 --frames 30 --sound-log "$work/voices.jsonl" > /dev/null
head -n 1 "$work/voices.jsonl" | grep -q '"muted": true' || { echo "the next run did not start muted"; exit 1; }
echo "the sound button mutes the game and the next run remembers it"
