#!/usr/bin/env bash
# The scripts' rendering through `kestomar script play`: the frame a play presents last, written
# with --shot and judged with ImageMagick, and the camera, lens, matrix, texture and image
# built-ins with their exact output. The third argument picks one group of cases, each its own
# CTest test so that they run side by side.
set -uo pipefail
kestomar=$1 dir=$2 group=$3
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
what="script render"
# shellcheck source=play_common.sh
source "$(dirname "$0")/play_common.sh"

# One channel line of a pixel of a PNG: "R,G,B".
pixel() { convert "$1" -crop "1x1+$2+$3" -depth 8 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:; }

printf '@command idm_addcube:\n@command idm_addsphere:\n' >"$dir/make.mac"
"$kestomar" macro run - "$dir/make.mac" "$dir/scene.zor" >/dev/null 2>&1 || fail "macro run made no scene"
printf 'void OPEN()\n{\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n' >"$dir/idle.kss"

case "$group" in
shots)
# The frame the play presented last, at the size asked, the same file from two runs; the scene's
# sphere is drawn in its middle over the black of the view.
play "$dir/scene.zor" --script "$dir/idle.kss" --frames 3 --shot "$dir/idle.png" --size 320x200
expect 0 "compiled yes
variables 0 structures 0 functions 3
frames 3
size 320 200
restored yes"
[ "$(identify -format '%w %h %[channels]' "$dir/idle.png")" = "320 200 srgb" ] || fail "the shot is $(identify "$dir/idle.png")"
[ "$(pixel "$dir/idle.png" 160 100)" != "0,0,0" ] || fail "the sphere is not in the middle of the shot"
[ "$(pixel "$dir/idle.png" 10 190)" = "0,0,0" ] || fail "the view's corner is $(pixel "$dir/idle.png" 10 190)"
cp "$dir/idle.png" "$dir/first.png"
play "$dir/scene.zor" --script "$dir/idle.kss" --frames 3 --shot "$dir/idle.png" --size 320x200
cmp -s "$dir/idle.png" "$dir/first.png" || fail "two plays wrote different shots"
# The default size is the one of edit --shot.
play - --script "$dir/idle.kss" --frames 1 --shot "$dir/default.png"
expect 0 "compiled yes
variables 0 structures 0 functions 3
frames 1
size 1280 800
restored yes"
[ "$(identify -format '%w %h' "$dir/default.png")" = "1280 800" ] || fail "the default shot is $(identify "$dir/default.png")"
;;
*) fail "no group '$group'" ;;
esac
echo "$what $group: passed"
