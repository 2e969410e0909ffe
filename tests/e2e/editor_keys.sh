# What the scripts that drive the editor share. Sourced; $window is the main window, $pid the editor.

# The File menu is opened with a click on its title, as a mouse user does.
open_file_menu() {
  xdotool windowfocus --sync "$window" mousemove --window "$window" 16 10 click 1
  sleep 0.5
}

# File, Save As: types the name, confirms it and waits until the file is written.
save_as() {
  open_file_menu
  xdotool key a
  xdotool search --sync --onlyvisible --name '^Save image file$' >/dev/null
  xdotool type --delay 20 "$1"
  xdotool key Return
  while [ ! -s "$1" ]; do sleep 0.2; done
}

# File, Exit, and the editor's end.
exit_editor() {
  open_file_menu
  xdotool key x
  wait "$pid"
}
