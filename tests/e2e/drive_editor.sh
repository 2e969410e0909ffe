#!/bin/sh
# Runs inside a virtual X display: starts the editor on a picture, applies a random effect, undoes it,
# saves the picture under a new name through the Save As dialog and exits through the File menu.
# Usage: drive_editor.sh EDITOR PICTURE SAVED_NAME
set -e
editor="$1" picture="$2" saved="$3"
. "$(dirname "$0")/editor_keys.sh"
# The tests around may have chosen the offscreen platform; this one needs the X display. The picture's
# name has a blank: one argument is one file.
QT_QPA_PLATFORM=xcb "$editor" "$picture" &
pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Kestrix' | head -n 1)
xdotool windowfocus --sync "$window"
# The keys are handled in order, each command done before the next key is read.
xdotool key --delay 200 ctrl+r ctrl+z
save_as "$saved"
exit_editor
