#!/usr/bin/env bash
# Runs a command under a virtual X server of its own and exits with the command's own status
# (xvfb-run's status also reports its clean-up, which a busy machine sometimes fails).
# Usage: with_xvfb.sh WIDTHxHEIGHTxDEPTH COMMAND [ARG...]
set -euo pipefail
xvfb_screen=$1
shift
work=$(mktemp -d)
log=/dev/null
source "$(dirname "$0")/xvfb_session.sh"
trap 'cleanup; rm -rf "$work"' EXIT
status=0
"$@" || status=$?
exit "$status"
