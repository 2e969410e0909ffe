#!/bin/sh
# Runs inside a virtual X display: applies a random effect, kills the editor once the recovery copy of
# the changed picture is on disk, starts the editor again, reopens the copy, saves it over the
# picture's file and exits. XDG_STATE_HOME names the folder the copies go to.
# Usage: drive_recovery.sh EDITOR PICTURE
set -e
editor="$1" picture="$2"
copies="$XDG_STATE_HOME/kestrix/recovery"
. "$(dirname "$0")/editor_keys.sh"
# Waits up to 30 s until the command succeeds.
wait_for() {
  tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -lt 150 ] || { echo "gave up waiting for: $*"; exit 1; }
    sleep 0.2
  done
}
has_copy() { find "$copies" -name '*.kxr' 2>/dev/null | grep -q .; }
no_copy() { ! has_copy; }

QT_QPA_PLATFORM=xcb "$editor" "$picture" &
pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Kestrix' | head -n 1)
xdotool windowfocus --sync "$window"
xdotool key ctrl+r
wait_for has_copy
kill -KILL "$pid"
wait "$pid" || true

QT_QPA_PLATFORM=xcb "$editor" &
pid=$!
# The question comes up at start; its default answer reopens the picture.
xdotool search --sync --onlyvisible --name '^Kestrix' >/dev/null
sleep 2
xdotool key Return
sleep 1
# The reopened picture is changed and keeps its file: Save writes there and removes the copy. With
# no window manager the main window gets the keys only once it is given the focus.
window=$(xdotool search --onlyvisible --name '^Kestrix' | head -n 1)
xdotool windowfocus --sync "$window"
xdotool key ctrl+s
wait_for no_copy
sleep 1
exit_editor
