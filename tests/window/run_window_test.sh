#!/usr/bin/env bash
# Runs the window app under a virtual X server for a few hundred frames with the bot, then checks
# its last frame. Usage: run_window_test.sh APP CHECKER SCENE OUT.png "#soldier colour"
set -euo pipefail
app=$1 checker=$2 scene=$3 out=$4 colour=$5
rm -f "$out"
xvfb-run -a -s "-screen 0 1280x1024x24" "$app" --scene "$scene" --bot --frames 300 --screenshot "$out"
"$checker" "$out" "$colour"
