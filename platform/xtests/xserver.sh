#!/usr/bin/env bash
# Runs a command inside an X server of its own (a 1440 x 900 screen, no key repeat, no TCP; no
# reset when its last client leaves: a reset refuses the connections that come meanwhile, and a test
# whose window, xdotool or setxkbmap call came then found no display on a loaded machine). The
# server chooses a free display number itself and hands it over (-displayfd), so servers started
# at the same moment by parallel tests, or by two test runs on one machine, never meet: a number
# guessed from the lock files (xvfb-run -a) can be taken by another server before ours binds it.
# Usage: xserver.sh COMMAND [ARGUMENTS...]; exits with the command's status, 1 when no server.
set -u
[ $# -ge 1 ] || { echo "usage: xserver.sh COMMAND [ARGUMENTS...]" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kestomar-x.XXXXXX") || exit 1
server=
finish() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' TERM INT
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1440x900x24 -r -noreset -nolisten tcp 3>"$work/display" 2>"$work/server.log" &
server=$!
# The read ends with the number, or at end of file when the server ended before choosing one.
if ! read -r number < "$work/display" || [ -z "$number" ]; then
  echo "xserver.sh: the X server did not start: $(cat "$work/server.log")" >&2
  exit 1
fi
export DISPLAY=":$number"
unset XAUTHORITY
# No session bus either, and one that refuses at once: without an address, libdbus (SDL's X11
# start-up asks it for the session) reads the machine's id, tries to launch a bus through this
# display and keeps a buffer of that until the process ends, which the address-checked build's
# leak check then symbolized, every library's debug data read, to match its suppression.
export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-session-bus"
"$@"
status=$?
exit $status
