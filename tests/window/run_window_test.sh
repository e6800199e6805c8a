#!/usr/bin/env bash
# Runs the window app under a virtual X server for a few hundred frames with the bot, then checks
# its last frame and frame 100 (--screenshot-at). Usage: run_window_test.sh APP CHECKER SCENE OUT.png "#soldier colour"
set -euo pipefail
app=$1 checker=$2 scene=$3 out=$4 colour=$5
rm -f "$out" "${out%.png}-100.png"
"$(dirname "$0")/with_xvfb.sh" 1280x1024x24 "$app" --scene "$scene" --bot --frames 300 --screenshot "$out" --screenshot-at 100
"$checker" "$out" "$colour"
# The frame asked for on the way, beside the last.
"$checker" "${out%.png}-100.png" "$colour"
