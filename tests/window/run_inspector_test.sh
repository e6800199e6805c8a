#!/usr/bin/env bash
# The inspector under a virtual X server, driven like a person with xdotool: F1 opens it, Space
# pauses, a click on the army's count label selects that object, and a Ctrl+click on its size
# field types a new size, which the label then shows. Pictures come from SIGUSR1 (see
# run_watch_test.sh). Usage: run_inspector_test.sh APP DIFF WORK_DIR [PICTURE_FOR_DOCS.png]
set -euo pipefail
app=$1 diff=$2 work=$3 keep=${4:-}
rm -rf "$work"
mkdir -p "$work"
log="$work/app.log"

source "$(dirname "$0")/xvfb_session.sh"
# Held until the app says it saw it: the panel reads keys once a frame, and a busy machine's
# frame can outlast any fixed hold.
press_until() {
  xdotool keydown "$1"
  wait_log 1 "$2"
  xdotool keyup "$1"
}

"$app" --level 1 --size 540x960 --report --screenshot "$work/shot.png" > "$log" 2>&1 &
app_pid=$!
window=
for _ in $(seq 100); do
  window=$(xdotool search --name '^Phalanx$' 2> /dev/null | head -1) && [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window"
# Without a window manager, keys go where the pointer is.
xdotool mousemove --window "$window" 270 800
sleep 1
shot closed

press_until F1 "inspector: open"
press_until space "inspector: paused"
sleep 0.5
shot open
"$diff" "$work/closed.png" "$work/open.png" 0 0 0.75 0.45 0.3 || fail "the panel does not show"

# The army's count label, clicked where the app reports it on the picture (the level waits for
# its first touch, so it stands still).
count=$(grep -o '"count": \[[0-9.]*, [0-9.]*\]' "$log" | tail -1 | grep -o '[0-9.]*, [0-9.]*') ||
  fail "the app reports no count label on the picture"
xdotool mousemove --window "$window" "$(printf '%.0f' "${count%%,*}")" "$(printf '%.0f' "${count##* }")" click 1
wait_log 1 "inspector: selected TargetPlayerFlock/Count/Text"
sleep 0.5
shot selected
# Its TextLabel's size field (the row under its text at this window size and the panel's
# first layout), typed into after a Ctrl+click.
xdotool mousemove --window "$window" 158 463
xdotool keydown ctrl
sleep 0.2
xdotool click 1
sleep 0.2
xdotool keyup ctrl
sleep 0.3
xdotool key ctrl+a
xdotool type 4.5
xdotool key Return
wait_log 1 "TextLabel.size = 4.5"
sleep 0.5
shot edited
"$diff" "$work/selected.png" "$work/edited.png" 0.3 0.48 0.7 0.6 0.1 || fail "the label does not show its new size"
kill -0 "$app_pid" || fail "the app stopped"
[ -n "$keep" ] && cp "$work/edited.png" "$keep"
echo "run_inspector_test: opened, paused, picked an object and edited its field"
