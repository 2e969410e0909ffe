#!/bin/sh
# Runs inside a virtual X display: starts the editor on a picture, chooses the select tool, draws a
# rectangle by hand, crops the picture to it, saves it under a new name and exits.
# Usage: drive_selection.sh EDITOR PICTURE SAVED_NAME
set -e
editor="$1" picture="$2" saved="$3"
. "$(dirname "$0")/editor_keys.sh"
QT_QPA_PLATFORM=xcb "$editor" "$picture" &
pid=$!
# The main window's title names the picture once its window is open: only then do the keys reach it.
window=$(xdotool search --sync --onlyvisible --name "^Kestrix - $(basename "$picture")\$" | head -n 1)
xdotool windowfocus --sync "$window"
sleep 0.5
# View, Tools opens on its first tool, Move; the next one is Select.
xdotool key --delay 300 alt+v t Down Return
# The picture's window sits at the top-left of the workspace, well inside these points.
xdotool mousemove --window "$window" 100 150 mousedown 1
for point in "180 150" "250 150" "250 200" "250 250" "180 250" "100 250" "100 200" "100 151"; do
  # shellcheck disable=SC2086
  xdotool mousemove --window "$window" $point
  sleep 0.1
done
xdotool mouseup 1
sleep 0.5
# Image follows View; Up from its first command wraps to the last enabled one, Set Transparency, and
# Crop is the one above.
xdotool key --delay 300 alt+v Right Up Up Return
sleep 0.5
save_as "$saved"
exit_editor
