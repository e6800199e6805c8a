# Shared by the window tests that drive a running app: sourced after setting `work` (a fresh
# folder) and `log` (the app's output), and `xvfb_screen` for a screen other than 1024x1024x24.
# Starts a virtual X server of its own and offers:
#   fail MESSAGE           stop the test, showing the app's log
#   wait_log COUNT TEXT    wait until the log has COUNT lines holding TEXT
#   shot NAME              ask the app (SIGUSR1) for its next frame, kept as $work/NAME.png
# The caller sets app_pid once it starts the app (with --screenshot "$work/shot.png").
Xvfb -displayfd 3 -screen 0 "${xvfb_screen:-1024x1024x24}" -nolisten tcp 3> "$work/display" 2> /dev/null &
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
  echo "$(basename "$0"): $*" >&2
  echo "--- app log:" >&2
  cat "$log" >&2
  exit 1
}
wait_log() {
  for _ in $(seq 100); do
    [ "$(grep -c -- "$2" "$log" || true)" -ge "$1" ] && return 0
    kill -0 "$app_pid" 2> /dev/null || fail "the app stopped"
    sleep 0.1
  done
  fail "no \"$2\" in the log"
}
shot() {
  rm -f "$work/shot.png"
  kill -USR1 "$app_pid"
  for _ in $(seq 100); do [ -s "$work/shot.png" ] && break; sleep 0.1; done
  [ -s "$work/shot.png" ] || fail "no screenshot"
  mv "$work/shot.png" "$work/$1.png"
}
