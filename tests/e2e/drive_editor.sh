#!/bin/sh
# Runs inside a virtual X display: starts the editor on a picture, applies a random effect, undoes it,
# saves the picture under a new name through the Save As dialog and exits through the File menu.
# Usage: drive_editor.sh EDITOR PICTURE SAVED_NAME
set -e
editor="$1" picture="$2" saved="$3"
# "&File" and "E&ffects" share their Alt key, so the File menu is opened with a click on it.
open_file_menu() {
  xdotool windowfocus --sync "$window" mousemove --window "$window" 16 10 click 1
  sleep 0.5
}
# The tests around may have chosen the offscreen platform; this one needs the X display. The picture's
# name has a blank and goes unquoted: the editor takes the rest of its command line as one name.
# shellcheck disable=SC2086
QT_QPA_PLATFORM=xcb "$editor" $picture &
pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Kestrix' | head -n 1)
xdotool windowfocus --sync "$window"
# The keys are handled in order, each command done before the next key is read.
xdotool key --delay 200 ctrl+r ctrl+z
open_file_menu
xdotool key a
xdotool search --sync --onlyvisible --name '^Save image file$' >/dev/null
xdotool type --delay 20 "$saved"
xdotool key Return
# The dialog closes once the file is written; then leave through File, Exit.
while [ ! -s "$saved" ]; do sleep 0.2; done
open_file_menu
xdotool key x
wait "$pid"
