#!/usr/bin/env bash
# The program from outside, in an X server of its own (run under xserver.sh, a 1440 x 900
# screen): the first start's window geometry and copies, F12 against the screen's own picture of
# the window, the end on SIGTERM, a second start that copies nothing, and the headless shot.
# Arguments: the kestomar executable, a scratch folder and the group of cases: "window" (the
# window, F12 and the second start) or "headless" (the shots and the refusals), each its own
# CTest test so that they run side by side.
set -euo pipefail
kestomar=$1
work=$2
group=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"
export XDG_DATA_HOME="$work/xdg" SDL_VIDEODRIVER=x11
user="$XDG_DATA_HOME/QVX/Kestomar"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits until the command succeeds, asking again every 20 ms: at most five minutes by the clock,
# as a sanitizer build on two busy cores can take over a minute to open its window (the test's
# own limit is 900 s).
wait_for() {
  local deadline=$((SECONDS + 300))
  while [ "$SECONDS" -lt "$deadline" ]; do
    if eval "$1"; then return 0; fi
    sleep 0.02
  done
  fail "timed out waiting for: $1"
}

# The process runs and has not ended (an ended child stays a zombie until waited for).
alive() { local state; state=$(ps -o stat= -p "$1" 2>/dev/null) && [ "${state#Z}" = "$state" ]; }

start() {
  "$kestomar" edit 2> "editor$1.log" &
  pid=$!
  wait_for "xdotool search --pid $pid >/dev/null 2>&1 || ! alive $pid"
  alive "$pid" || fail "the editor ended before its window opened: $(cat "editor$1.log")"
  window=$(xdotool search --pid "$pid" | head -1)
}

stop() {
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || fail "the editor ended with status $status on SIGTERM"
}

case "$group" in
window)
start 1
geometry=$(xwininfo -id "$window")
grep -q "Absolute upper-left X:  58" <<<"$geometry" || fail "window x: $geometry"
grep -q "Absolute upper-left Y:  68" <<<"$geometry" || fail "window y: $geometry"
grep -q "Width: 1324" <<<"$geometry" || fail "window width: $geometry"
grep -q "Height: 764" <<<"$geometry" || fail "window height: $geometry"
for folder in APK Banks Mixamo Brushes Edit Modules Movies Classes Fonts Tutorials; do
  [ -d "$user/$folder" ] || fail "$folder was not copied"
done
[ -f "$user/Tutorials/index.html" ] || fail "the tutorials' page was not copied"

# F12: the screenshot equals the screen's own picture of the view, the window below its menu bar
# and toolbar (48 rows).
# No window manager: the keyboard follows the pointer, so the key goes where the pointer is.
# Keys pressed while the editor still starts are dropped: F12 again until a screenshot comes,
# each press given a quarter of a second for its shot (looked for every 20 ms).
xdotool mousemove 700 400
capture() { printf '%s/captures/screenshot%04d.tga' "$user" "$1"; }
shot_comes() {
  local k
  xdotool key F12 || return 1
  for k in $(seq 12); do
    [ -s "$(capture "$1")" ] && return 0
    sleep 0.02
  done
  return 1
}
wait_for "shot_comes 0"
# The shot is of the frame that took the key: the screen shows that frame once it is swapped, and
# the file reads once it is whole. On a loaded machine either can come late: compare until the
# two agree (the frames of a still editor are alike). One of the start's first frames, which
# still change at the view's left edge, agrees with none after it: after three comparisons that
# disagree, F12 takes a newer shot. netpbm reads the capture's bottom-up rows as the format says
# (this ImageMagick turns such a file upside down).
shot=0
difference=unread
same() {
  difference=unread
  tgatoppm "$(capture "$shot")" > shot.ppm 2>/dev/null || return 1
  convert shot.ppm shot.png 2>/dev/null || return 1
  import -window root -crop 1324x716+58+116 +repage screen.png || return 1
  difference=$(compare -metric AE screen.png shot.png null: 2>&1 || true)
  [ "$difference" = "0" ]
}
deadline=$((SECONDS + 300))
tries=0
until same; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the screenshot differs from the window in $difference pixels"
  # (A shot still being written reads as no comparison.)
  [ "$difference" = unread ] || tries=$((tries + 1))
  if [ "$tries" -ge 3 ]; then
    shot=$((shot + 1))
    tries=0
    wait_for "shot_comes $shot"
  fi
  sleep 0.02
done
# The checks below read the screen's picture only: the editor ends first (it draws all the while).
stop
grep -q "message:" editor1.log && fail "unexpected message: $(cat editor1.log)"
# The view shows the background picture (data/Gfx/background.jp2: rows from #1C2A3A at the
# top to #5A6672 at the bottom, stretched over the view) and over it the ground grid: its plane
# adds #333333 to the picture, the red x axis and the blue z axis are drawn as they are.
# (The pixels of exactly that colour made white, every other black, and counted: a listing of
# every pixel as text took 17 s on a loaded machine.)
for c in FF0000 0000FF; do
  n=$(convert screen.png -alpha off -fill black +opaque "#$c" -fill white -opaque "#$c" -format "%[fx:round(mean*w*h)]" info:)
  [ "${n:-0}" -gt 200 ] || fail "the grid's colour #$c covers ${n:-0} pixels of the window"
done
# Pixel (x, y) of the window against the picture's row y plus `add` on each channel, within 4.
near() {
  local pixel
  pixel=$(convert screen.png -format "%[pixel:p{$1,$2}]" info:)
  echo "$pixel" | awk -v y="$2" -v add="$3" -F'[(),]' '{
    split("28 42 58", top, " "); split("90 102 114", bottom, " ");
    for (k = 1; k <= 3; k++) {
      want = top[k] + (bottom[k] - top[k]) * y / 715 + add;
      if ($(k + 1) < want - 4 || $(k + 1) > want + 4) exit 1;
    }
  }'
}
# (The files bar holds the rows above 24: its current tab in the interface's accent colour, far
# brighter than the top of the background.)
bar=$(convert screen.png -format "%[pixel:p{400,12}]" info: | awk -F'[(),]' '{print ($2 + $3 + $4 > 200) ? "tab" : "other"}')
[ "$bar" = tab ] || fail "the files bar's current tab at (400, 12): $(convert screen.png -format "%[pixel:p{400,12}]" info:)"
for y in 40 100 200; do
  near 400 "$y" 0 || fail "the background at row $y: $(convert screen.png -format "%[pixel:p{400,$y}]" info:)"
done
# Near the bottom of the view the plane covers the picture; grid lines cross it here and there.
plane=0
for x in 100 250 400 550 700 850; do near "$x" 690 51 && plane=$((plane + 1)); done
[ "$plane" -ge 4 ] || fail "the grid's plane over the background: $plane of 6 points at row 690 ($(convert screen.png -format "%[pixel:p{400,690}]" info:))"

# A second start copies nothing, and its window restored from the options at 1324 x 764 draws
# and captures its whole view, 1324 x 716 below the menu bar and toolbar.
touch marker
start 2
xdotool mousemove 700 400
next=$(find "$user/captures" -name 'screenshot*.tga' | wc -l)
wait_for "shot_comes $next"
geometry=$(xwininfo -id "$window")
grep -q "Width: 1324" <<<"$geometry" && grep -q "Height: 764" <<<"$geometry" || fail "restored window: $geometry"
wait_for "[ \"\$(identify -format '%w %h' \"\$(capture $next)\" 2>/dev/null)\" = '1324 716' ]"
stop
# (The options file is saved at every end: the window's size for the next start.)
changed=$(find "$user" -newer marker -type f ! -path "*/captures/*" ! -name 3d_kestomar.cfg | head -5)
[ -z "$changed" ] || fail "the second start copied: $changed"
grep -qx "size_window_x = \[1324\]" "$user/3d_kestomar.cfg" || fail "options file: $(cat "$user/3d_kestomar.cfg")"
;;
headless)

# The headless shot needs no display and is reproducible.
env -u DISPLAY "$kestomar" edit --shot a.png > a.txt 2> /dev/null
env -u DISPLAY "$kestomar" edit --shot b.png > b.txt 2> /dev/null
[ "$(cat a.txt)" = "size 1280 800" ] || fail "shot output: $(cat a.txt)"
[ "$(cat b.txt)" = "size 1280 800" ] || fail "second shot output: $(cat b.txt)"
cmp -s a.png b.png || fail "two shots differ"
[ "$(identify -format '%w %h %[channels]' a.png)" = "1280 800 srgb" ] || fail "shot file: $(identify a.png)"

# A scene made by macro run opens with its cube drawn: the cube's lit left face, grey, where the
# empty view shows the floor, bluish.
printf '@command idm_addcube:\n' > cube.mac
env -u DISPLAY "$kestomar" macro run - cube.mac cube.zor > /dev/null 2>&1 || fail "macro run made no cube"
env -u DISPLAY "$kestomar" edit cube.zor --shot c.png > c.txt 2> /dev/null || fail "edit SCENE --shot: $(cat c.txt)"
rgb() { convert "$1" -format "%[fx:int(255*p{$2,$3}.r)] %[fx:int(255*p{$2,$3}.b)]" info:; }
read -r er eb <<< "$(rgb a.png 450 400)"
read -r cr cb <<< "$(rgb c.png 450 400)"
[ "$eb" -gt "$er" ] || fail "the empty view at the cube's place: red $er blue $eb"
[ "$cr" -eq "$cb" ] && [ $((cr - er)) -gt 30 ] || fail "the cube is not drawn: red $cr blue $cb (empty view $er $eb)"
# A damaged scene: the loader's reason, no shot.
head -c 500 cube.zor > cut.zor
status=0; env -u DISPLAY "$kestomar" edit cut.zor --shot d.png 2> e.txt || status=$?
[ "$status" -eq 1 ] && grep -q "Error file" e.txt && [ ! -e d.png ] || fail "damaged scene: $status $(cat e.txt)"

# Refusals: an unreadable scene opens no window; no display without --shot.
status=0; "$kestomar" edit missing.zor 2> e.txt || status=$?
[ "$status" -eq 1 ] && grep -q "kestomar edit: cannot read missing.zor" e.txt || fail "unreadable scene: $status $(cat e.txt)"
status=0; env -u DISPLAY "$kestomar" edit 2> e.txt || status=$?
[ "$status" -eq 1 ] && grep -q "no display" e.txt || fail "no display: $status $(cat e.txt)"
status=0; env -u DISPLAY "$kestomar" edit --shot x.png --size 8x8 2> e.txt || status=$?
[ "$status" -eq 2 ] && grep -q "each side 16 to 16384" e.txt || fail "bad size: $status $(cat e.txt)"
;;
*) fail "unknown group '$group'" ;;
esac
echo "1 passed, 0 failed"
