#!/usr/bin/env bash
# The view's selection pictures through `kestomar macro run` (editor/tests/data/shots, @DIR@ the
# scratch folder), judged with ImageMagick on masks of the pixels that two shots change:
# - glow.mac: the glow changes a ring of pixels just outside the current cube's silhouette (none
#   on the cube, all within 12 pixels of it); with CARTOONTAG 0 there is none;
# - faces.mac: in face mode the tint of faces 0 and 1 lies on pixels that tagging every face
#   tints as well, fewer of them, and yellow;
# - layer.mac: the cube on a layer its mask hides leaves the view as it was before the cube was
#   made;
# - gizmo.mac: holding "t" draws the red, green and blue move handles over the current cube,
#   holding "r" the rotation arcs, which reach farther round the cube; neither without a key.
# Arguments: the kestomar executable, the folder of the macro files, a scratch folder.
set -uo pipefail
kestomar=$1 shots=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir"
# One thread for ImageMagick: its OpenMP workers spinning on every core slow the tests beside it.
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1
fail() { echo "FAIL: $*"; exit 1; }

for m in glow faces layer gizmo; do
  sed "s|@DIR@|$dir|g" "$shots/$m.mac" >"$dir/$m.mac"
  "$kestomar" macro run - "$dir/$m.mac" >"$dir/$m.out" 2>"$dir/$m.err" || fail "$m.mac: $(cat "$dir/$m.out")"
done

# White where the two pictures differ, black elsewhere (from column 40 on: the layer tabs'
# check boxes at the left edge are not the view's).
mask() { compare "$dir/$1.png" "$dir/$2.png" -compose src -highlight-color white -lowlight-color black \
  "$dir/$3.png" 2>/dev/null; convert "$dir/$3.png" -fill black -draw "rectangle 0,0 39,10000" "$dir/$3.png"; }
count() { convert "$dir/$1.png" -format "%[fx:round(mean*w*h)]" info:; }
# The pixels white in both masks.
both() { convert "$dir/$1.png" "$dir/$2.png" -compose multiply -composite "$dir/both.png"; count both; }

# The glow.
mask glow_off empty cube        # the cube and its gizmo
mask glow_on glow_off ring      # what the glow changed
ring=$(count ring)
[ "$ring" -gt 40 ] || fail "the glow changed $ring pixels"
on=$(both ring cube)
[ "$on" = 0 ] || fail "the glow changed $on pixels of the cube"
# The cube dilated by a disk of radius 12, within 12 of the ring's box only (whatever lies farther
# from the ring cannot reach it; dilating the whole picture took two seconds).
IFS='x+' read -r rw rh rx ry <<<"$(convert "$dir/ring.png" -format %@ info:)"
x0=$((rx > 12 ? rx - 12 : 0)) y0=$((ry > 12 ? ry - 12 : 0))
near="$((rx + rw + 12 - x0))x$((ry + rh + 12 - y0))+$x0+$y0"
convert "$dir/cube.png" -crop "$near" +repage -morphology Dilate Disk:12 -negate "$dir/far.png"
convert "$dir/ring.png" -crop "$near" +repage "$dir/ring_near.png"
far=$(both ring_near far)
[ "$far" = 0 ] || fail "the glow changed $far pixels farther than 12 from the cube"

# The tagged faces.
mask faces_01 faces_none two
mask faces_all faces_none all
two=$(count two) all=$(count all)
[ "$two" -gt 100 ] && [ "$two" -lt "$all" ] || fail "faces 0 and 1 tint $two pixels, every face $all"
convert "$dir/all.png" -negate "$dir/untinted.png"
stray=$(both two untinted)
[ "$stray" = 0 ] || fail "faces 0 and 1 tint $stray pixels that no face covers"
# Yellow: red and green each above blue by more than 0.15 (differences of channels thresholded,
# as the hues below; the -fx interpreter took six seconds on this picture).
above_blue() {
  convert "$dir/faces_01.png" -channel "$1" -separate +channel \( "$dir/faces_01.png" -channel B -separate +channel \) \
    -compose minus_src -composite -threshold 15% "$dir/$2.png"
}
above_blue R red_over_blue
above_blue G green_over_blue
convert "$dir/red_over_blue.png" "$dir/green_over_blue.png" -compose multiply -composite "$dir/yellow.png"
yellow=$(both two yellow)
[ "$yellow" -ge $((two * 95 / 100)) ] || fail "$yellow of the $two tinted pixels are yellow"

# The hidden layer: the view as before the cube was made (the grid and the axes off).
mask layer_shown layer_empty body
body=$(count body)
[ "$body" -gt 500 ] || fail "the shown cube covers $body pixels"
mask layer_hidden layer_empty changed
# The undo line ("> geek command", the cube's command) at the foot of the view is not the view's.
foot=$(( $(identify -format %h "$dir/changed.png") - 130 ))
convert "$dir/changed.png" -fill black -draw "rectangle 0,$foot 10000,10000" "$dir/changed.png"
left=$(count changed)
[ "$left" = 0 ] || fail "the hidden cube changed $left pixels of the view"
echo "1 passed, 0 failed"

# The handles: saturated red, green and blue ribbon pixels beyond those of the view without a
# mode key (its grid axes and the current object's lit axis arrows).
# A hue's pixels: its channel above 0.45, the two others below 0.15 (thresholds per channel:
# ImageMagick's -fx interpreter took four seconds a picture).
hue() {
  local in="$dir/$1.png"
  set -- "$2" "$3"
  convert "$in" -channel "${1:0:1}" -separate +channel -threshold 45% \
    \( "$in" -channel "${1:1:1}" -separate +channel -threshold 15% -negate \) \
    \( "$in" -channel "${1:2:1}" -separate +channel -threshold 15% -negate \) \
    -compose multiply -flatten "$dir/$2.png"
  count "$2"
}
red=RGB green=GRB blue=BRG
for c in red green blue; do
  base=$(hue gizmo_none "${!c}" "none_$c")
  for shot in gizmo_move gizmo_rotate; do
    n=$(hue "$shot" "${!c}" "${shot}_$c")
    [ "$n" -gt $((base + 150)) ] || fail "$shot: $n $c pixels, $base without a mode key"
  done
done
mask gizmo_rotate gizmo_move handles
[ "$(count handles)" -gt 500 ] || fail "the arcs and the segments cover the same pixels"
