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

Xvfb -displayfd 3 -screen 0 1024x1024x24 -nolisten tcp 3> "$work/display" 2> /dev/null &
xvfb=$!
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2> /dev/null || true
  kill "$xvfb" 2> /dev/null || true
}
trap cleanup EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"

fail() {
  echo "run_inspector_test: $*" >&2
  echo "--- app log:" >&2
  cat "$log" >&2
  exit 1
}
wait_log() {
  for _ in $(seq 100); do
    grep -q -- "$1" "$log" && return 0
    kill -0 "$app_pid" 2> /dev/null || fail "the app stopped"
    sleep 0.1
  done
  fail "no \"$1\" in the log"
}
# Held for a few frames: the panel reads keys once a frame.
press() {
  xdotool keydown "$1"
  sleep 0.2
  xdotool keyup "$1"
}
shot() {
  rm -f "$work/shot.png"
  kill -USR1 "$app_pid"
  for _ in $(seq 100); do [ -s "$work/shot.png" ] && break; sleep 0.1; done
  [ -s "$work/shot.png" ] || fail "no screenshot"
  mv "$work/shot.png" "$work/$1.png"
}

"$app" --level 1 --size 540x960 --screenshot "$work/shot.png" > "$log" 2>&1 &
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

press F1
wait_log "inspector: open"
press space
wait_log "inspector: paused"
sleep 0.5
shot open
"$diff" "$work/closed.png" "$work/open.png" 0 0 0.75 0.45 0.3 || fail "the panel does not show"

# The army's count label stands over the soldiers in the middle of the screen.
xdotool mousemove --window "$window" 268 512 click 1
wait_log "inspector: selected TargetPlayerFlock/Count/Text"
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
wait_log "TextLabel.size = 4.5"
sleep 0.5
shot edited
"$diff" "$work/selected.png" "$work/edited.png" 0.3 0.48 0.7 0.6 0.1 || fail "the label does not show its new size"
kill -0 "$app_pid" || fail "the app stopped"
[ -n "$keep" ] && cp "$work/edited.png" "$keep"
echo "run_inspector_test: opened, paused, picked an object and edited its field"
