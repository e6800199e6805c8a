#!/usr/bin/env bash
# Starts the window app without --level under a virtual X server, as a player would: the level-choice
# screen shows over level 1. Clicks "Level 3" with the mouse (xdotool, at the button's place in a
# 540 x 960 window) and checks that level 3 is the one showing when the measured run ends.
# Usage: choose_level.sh APP OUT.json
set -euo pipefail
app=$1 out=$2
rm -f "$out"
export APP="$app" OUT="$out"
"$(dirname "$0")/with_xvfb.sh" 1280x1024x24 bash -c '
  set -euo pipefail
  "$APP" --size 540x960 --frames 1200 > "$OUT" &
  pid=$!
  window=$(xdotool search --sync --name "^Phalanx$" | head -n 1)
  sleep 1
  # The "Level 3" button: centred, 0.44 of the height from the bottom (the canvas halves its
  # 1080 x 1920 layout for a 540 x 960 window), so 538 pixels from the top.
  xdotool mousemove --window "$window" 270 538 click 1
  wait "$pid"'
cat "$out"
grep -q '"level": 3' "$out" || { echo "choose_level: the click on Level 3 did not load level 3" >&2; exit 1; }
