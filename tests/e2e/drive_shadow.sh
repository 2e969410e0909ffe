#!/bin/sh
# Runs inside a virtual X display: starts the editor on a picture, opens Borders, Drop Shadow..., types
# a shadow thickness of 7, previews, applies, saves the picture under a new name and exits.
# Usage: drive_shadow.sh EDITOR PICTURE SAVED_NAME
set -e
editor="$1" picture="$2" saved="$3"
. "$(dirname "$0")/editor_keys.sh"
QT_QPA_PLATFORM=xcb "$editor" "$picture" &
pid=$!
window=$(xdotool search --sync --onlyvisible --name '^Kestrix' | head -n 1)
xdotool windowfocus --sync "$window"
# Drop Shadow... is the first item of the Borders menu, which the keyboard opens with it selected.
xdotool key --delay 300 alt+b Return
dialog=$(xdotool search --sync --onlyvisible --name '^Drop Shadow$' | head -n 1)
xdotool windowfocus --sync "$dialog"
# The focus starts on "Use Background Image"; the thickness is the next field.
xdotool key --delay 200 Tab ctrl+a
xdotool type --delay 50 7
# Two steps back wrap round to Preview, the last button.
xdotool key --delay 200 shift+Tab shift+Tab space
sleep 1
# Round again to the thickness: Return there is Apply.
xdotool key --delay 200 Tab Tab Return
while xdotool search --onlyvisible --name '^Drop Shadow$' >/dev/null 2>&1; do sleep 0.2; done
save_as "$saved"
exit_editor
