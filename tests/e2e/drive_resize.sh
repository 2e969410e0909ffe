#!/bin/sh
# Runs inside a virtual X display: starts the editor on a picture, resizes it to a new width through
# Image, Resize image..., saves it under a new name and exits.
# Usage: drive_resize.sh EDITOR PICTURE SAVED_NAME WIDTH
set -e
editor="$1" picture="$2" saved="$3" width="$4"
. "$(dirname "$0")/editor_keys.sh"
QT_QPA_PLATFORM=xcb "$editor" "$picture" &
pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Kestrix' | head -n 1)
xdotool windowfocus --sync "$window"
sleep 0.5
# Image follows View and opens on Mirror; Resize image... is the sixth command.
xdotool key --delay 300 alt+v Right Down Down Down Down Down Return
dialog=$(xdotool search --sync --onlyvisible --name '^Resize Image$' | head -n 1)
xdotool windowfocus --sync "$dialog"
# The width field has the focus; Enter is OK.
xdotool key ctrl+a
xdotool type --delay 20 "$width"
xdotool key Return
# Save As waits until the worker has finished with the picture.
sleep 1.5
save_as "$saved"
exit_editor
