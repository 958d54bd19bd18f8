#!/usr/bin/env bash
# The view's aids headless through `macro run`: with the placing tool on over a floor, the
# preview (a copy of the small cube, shaded cyan) stands under the pointer and moves with it,
# and the scene saved afterwards is byte for byte the one saved without the tool.
# Arguments: the kestomar executable, a scratch folder.
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1
fail() { echo "view aids: $*"; exit 1; }
# The cyan pixels of a picture (green and blue each above red by 15 %, thresholded per channel)
# as a white mask, and their count and mean column.
cyan() {
  local over="( $1 -channel R -separate +channel )"
  convert "$1" -channel G -separate +channel $over -compose minus_src -composite -threshold 15% "$dir/g.png"
  convert "$1" -channel B -separate +channel $over -compose minus_src -composite -threshold 15% "$dir/b.png"
  convert "$dir/g.png" "$dir/b.png" -compose multiply -composite "$2"
}
count() { convert "$1" -format "%[fx:round(mean*w*h)]" info:; }
# The middle column of the box round a mask's white pixels.
column() {
  local box; box=$(convert "$1" -format "%@" info:)  # WxH+X+Y
  local w=${box%%x*} x=${box#*+}; x=${x%%+*}
  echo $((x + w / 2))
}

scene() {  # the floor and the cube the tool places
  printf '@camera 0 -8 -8 0 0 0\nADD CUBE 1 1 1\nADD CUBE 10 0.2 10\n'
}
{ scene; printf '@replicate world 0\n@set TOGGLE_POZADDED 1\n@mouse 500 450\n@frame 3\n@shot %s\n' "$dir/left.png"
  printf '@mouse 690 410\n@frame 1\n@shot %s\n' "$dir/right.png"; } >"$dir/placing.mac"
{ scene; printf '@frame 4\n'; } >"$dir/plain.mac"
out=$("$kestomar" macro run - "$dir/placing.mac" "$dir/placing.zor" 2>"$dir/stderr") || { cat "$dir/stderr"; fail "macro run: $out"; }
"$kestomar" macro run - "$dir/plain.mac" "$dir/plain.zor" >/dev/null 2>&1 || fail "macro run of the plain scene"
cmp -s "$dir/placing.zor" "$dir/plain.zor" || fail "the previews changed the saved scene"

cyan "$dir/left.png" "$dir/left_mask.png"
cyan "$dir/right.png" "$dir/right_mask.png"
n1=$(count "$dir/left_mask.png") n2=$(count "$dir/right_mask.png")
[ "$n1" -gt 300 ] && [ "$n2" -gt 200 ] || fail "previews of $n1 and $n2 cyan pixels"
x1=$(column "$dir/left_mask.png") x2=$(column "$dir/right_mask.png")
# Under the pointer: within 60 pixels of its column, and 200 pixels apart as the pointer moved.
[ $((x1 > 440 && x1 < 560)) = 1 ] || fail "the first preview centred on column $x1, the pointer at 500"
[ $((x2 > 640 && x2 < 760)) = 1 ] || fail "the second preview centred on column $x2, the pointer at 690"
echo "view aids: ok"
