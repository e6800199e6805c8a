#!/usr/bin/env bash
# Live reload under a virtual X server: the window app plays a copy of level 1 with --watch while
# this script edits the copy. A good edit (a magenta board in front of the army) restarts the
# level with the board in view; a broken edit (an unknown mesh) keeps the level running and shows
# the loader's message at the top; fixing it (a sphere, elsewhere) restarts it again. Pictures
# come from SIGUSR1, which makes the app write its next frame to the --screenshot file.
# Usage: run_watch_test.sh APP DIFF LEVELS_DIR WORK_DIR
set -euo pipefail
app=$1 diff=$2 levels=$3 work=$4
rm -rf "$work"
mkdir -p "$work"
cp -r "$levels" "$work/levels"
level="$work/levels/level1.json"
log="$work/app.log"

source "$(dirname "$0")/xvfb_session.sh"

(cd "$work" && exec "$app" --level 1 --watch --size 540x960 --screenshot "$work/shot.png") > "$log" 2>&1 &
app_pid=$!
wait_log 1 "watching"
sleep 1
shot start

# A good edit: a magenta board across the lane ahead of the army.
sed -i 's|"objects": \[|"materials": {"editMarker": {"color": "#FF00FF"}},\n "objects": [\n  {"name": "EditMarker", "position": [0, 3, 14], "scale": [12, 6, 1], "components": [{"type": "MeshRenderer", "mesh": "box", "material": "editMarker"}]},|' "$level"
wait_log 1 "restarting"
sleep 1
shot good
# (A portrait window's view is widened to keep the lane in view, so the board covers a little
# less of the region than a plain 60-degree view would show.)
"$diff" "$work/start.png" "$work/good.png" 0.25 0.3 0.75 0.6 0.12 || fail "the good edit does not show where the board is"

# A broken edit: the loader refuses the mesh; the last good level keeps running with the message.
sed -i 's|"mesh": "box", "material": "editMarker"|"mesh": "boxx", "material": "editMarker"|' "$level"
wait_log 1 "does not load"
grep -q "EditMarker" "$log" || fail "the message does not name the object"
sleep 1
kill -0 "$app_pid" || fail "the app stopped on a broken edit"
shot broken
"$diff" "$work/good.png" "$work/broken.png" 0 0 1 0.08 0.3 || fail "no message at the top"
"$diff" "$work/good.png" "$work/broken.png" 0.25 0.3 0.75 0.6 0.2 && fail "the broken edit replaced the good level"

# The fix: a sphere on the left. The message goes and the level restarts with the sphere.
sed -i 's|"position": \[0, 3, 14\], "scale": \[12, 6, 1\], "components": \[{"type": "MeshRenderer", "mesh": "boxx"|"position": [-4, 3, 14], "scale": [4, 4, 4], "components": [{"type": "MeshRenderer", "mesh": "sphere"|' "$level"
wait_log 2 "restarting"
sleep 1
shot fixed
"$diff" "$work/broken.png" "$work/fixed.png" 0 0 1 0.08 0.3 || fail "the message stays after the fix"
"$diff" "$work/broken.png" "$work/fixed.png" 0.25 0.3 0.75 0.6 0.1 || fail "the fixed level does not show"
kill -0 "$app_pid" || fail "the app stopped"
echo "run_watch_test: reloads, keeps running through a broken edit, resumes on the fix"
