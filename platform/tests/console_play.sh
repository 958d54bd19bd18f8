#!/usr/bin/env bash
# The scripts' text console drawn by `kestomar script play`: the last frame written with --shot
# and its pixels read with ImageMagick. A 40 x 20 console over a 640 x 400 render area has cells
# of 16 x 20 pixels; over the rectangle (320, 200)-(640, 400), of 8 x 10.
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
what="script console"
# shellcheck source=play_common.sh
source "$(dirname "$0")/play_common.sh"

# shellcheck source=channel_count.sh
source "$(dirname "$0")/channel_count.sh"
# The pixels of a crop WxH+X+Y that pass the tests of single channels.
count() { channel_count "$@"; }
yellow='r>0.8&&g>0.8&&b<0.4' red='r>0.7&&g<0.3'

# Navy cells, a yellow line at row 6, then at row 8 the bytes 232 and 233 in red (drawn as the
# letters È and É of the console's table), a tab (a blank: nothing drawn) and the cursor after
# them, shown: 30 frames of the stepping clock put its blink past half.
cat >"$dir/console.kss" <<'SCRIPT'
void OPEN()
{
    initConsole(40, 20);
    bgcolor(0, 0, 128);
    bgalpha(255);
    cls();
    color(255, 255, 0);
    locate(2, 6);
    print("HELLO CONSOLE");
    color(255, 0, 0);
    locate(2, 8);
    printchar(232);
    printchar(233);
    printchar(9);
}
void LOOP()
{
    DRAW;
}
void CLOSE()
{
}
SCRIPT
sed 's/DRAW;/drawConsole(1);/' "$dir/console.kss" >"$dir/whole.kss"
play - --script "$dir/whole.kss" --frames 30 --shot "$dir/whole.png" --size 640x400
expect 0 "compiled yes
variables 0 structures 0 functions 3
frames 30
size 640 400
restored yes"
s="$dir/whole.png"
for at in "500 300" "8 390" "72 170"; do
  # shellcheck disable=SC2086
  [ "$(pixel "$s" $at)" = "0,0,128" ] || fail "the background at $at is $(pixel "$s" $at)"
done
[ "$(count "$s" 208x20+32+120 "$yellow")" -gt 100 ] || fail "no yellow line in row 6"
[ "$(count "$s" 640x100+0+300 "$yellow")" = 0 ] || fail "yellow below row 15"
e8=$(count "$s" 16x20+32+160 "$red") e9=$(count "$s" 16x20+48+160 "$red")
[ "$e8" -gt 10 ] && [ "$e9" -gt 10 ] || fail "the accented letters drew $e8 and $e9 red pixels"
[ "$(convert "$s" -crop 16x20+32+160 +repage -fx "$red" -format %# info:)" != \
  "$(convert "$s" -crop 16x20+48+160 +repage -fx "$red" -format %# info:)" ] || fail "232 and 233 drew the same letter"
[ "$(count "$s" 16x20+64+160 "$red")" = 0 ] || fail "the tab drew something"
[ "$(pixel "$s" 85 170)" = "128,128,192" ] || fail "the cursor's cell is $(pixel "$s" 85 170), not white at half over navy"

# The same console into the lower right quarter, without the cursor: the rest of the view shows the
# built-in environment's sky (its blue above its red), as every frame of a headless play does.
sed 's/DRAW;/drawConsoleBorder(0, 320, 200, 640, 400);/' "$dir/console.kss" >"$dir/border.kss"
play - --script "$dir/border.kss" --frames 30 --shot "$dir/border.png" --size 640x400
expect 0 "compiled yes
variables 0 structures 0 functions 3
frames 30
size 640 400
restored yes"
b="$dir/border.png"
IFS=, read -r cr _ cb <<< "$(pixel "$b" 100 300)"
[ "$cb" -gt "$cr" ] || fail "outside the rectangle: $(pixel "$b" 100 300)"
[ "$(pixel "$b" 330 210)" = "0,0,128" ] && [ "$(pixel "$b" 636 396)" = "0,0,128" ] || fail "the rectangle is not navy"
[ "$(count "$b" 104x10+336+260 "$yellow")" -gt 30 ] || fail "no yellow line in the rectangle's row 6"
[ "$(count "$b" 640x400+0+0 "$yellow")" = "$(count "$b" 104x10+336+260 "$yellow")" ] || fail "yellow outside the line"
[ "$(pixel "$b" 362 285)" = "0,0,128" ] || fail "the cursor is drawn without show: $(pixel "$b" 362 285)"
echo "$what: passed"
