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

# The pictures are judged by two ImageMagick runs (each of its starts read and wrote whole
# pictures: 55 of them were two thirds of the test's time). The first reads each shot once and
# prints "NAME COUNT" lines: a mask's or a product's white pixels, and the glow ring's box for the
# second, which dilates the cube near the ring only.
args=()
for p in empty glow_on glow_off faces_none faces_01 faces_all layer_empty layer_shown layer_hidden \
  gizmo_none gizmo_move gizmo_rotate; do
  args+=("$dir/$p.png" -write "mpr:$p" +delete)
done
# White where the two pictures differ in any channel, black elsewhere (from column 40 on: the
# layer tabs' check boxes at the left edge are not the view's), kept as mpr:NAME.
mask() {
  args+=(\( "mpr:$1" "mpr:$2" -compose difference -composite -channel RGB -threshold 0 +channel
    -grayscale Brightness -fill black -draw "rectangle 0,0 39,10000" -write "mpr:$3" +delete \))
}
# Prints "NAME COUNT": the white pixels of the image the arguments make.
count() {
  local name=$1
  shift
  args+=(\( "$@" -format "$name %[fx:round(mean*w*h)]\n" -write info: +delete \))
}
# The pixels white in both masks.
both() { count "$1" "mpr:$2" "mpr:$3" -compose multiply -composite; }
# The glow: the cube and its gizmo, then what the glow changed.
mask glow_off empty cube
mask glow_on glow_off ring
count ring mpr:ring
both on ring cube
args+=(\( mpr:ring -format "box %@\n" -write info: -write "$dir/ring.png" +delete \))
args+=(\( mpr:cube -write "$dir/cube.png" +delete \))
# The tagged faces. Yellow: red and green each above blue by more than 0.15 (differences of
# channels thresholded, as the hues below; the -fx interpreter took six seconds on this picture).
mask faces_01 faces_none two
mask faces_all faces_none all
count two mpr:two
count all mpr:all
args+=(\( mpr:all -negate -write mpr:untinted +delete \))
both stray two untinted
for c in R G; do
  args+=(\( mpr:faces_01 -channel "$c" -separate +channel \( mpr:faces_01 -channel B -separate +channel \)
    -compose minus_src -composite -threshold 15% -write "mpr:${c}_over_blue" +delete \))
done
args+=(\( mpr:R_over_blue mpr:G_over_blue -compose multiply -composite -write mpr:yellow +delete \))
both yellow two yellow
# The hidden layer: the view as before the cube was made (the grid and the axes off). The undo line
# ("> geek command", the cube's command) in the view's last 130 rows is not the view's.
mask layer_shown layer_empty body
count body mpr:body
mask layer_hidden layer_empty changed
count changed mpr:changed -gravity south -chop 0x130 +gravity
# The handles: saturated red, green and blue ribbon pixels beyond those of the view without a
# mode key (its grid axes and the current object's lit axis arrows). A hue's pixels: its channel
# above 0.45, the two others below 0.15 (thresholds per channel: ImageMagick's -fx interpreter
# took four seconds a picture). Each channel is thresholded black where it fits, then the pixel
# is white where none is white.
hue() {
  count "$3" "mpr:$1" -channel "${2:0:1}" -threshold 45% -negate -channel "${2:1:2}" -threshold 15% +channel \
    -grayscale Brightness -negate
}
red=RGB green=GRB blue=BRG
for c in red green blue; do
  for shot in gizmo_none gizmo_move gizmo_rotate; do hue "$shot" "${!c}" "${shot}_$c"; done
done
mask gizmo_rotate gizmo_move handles
count handles mpr:handles
convert "${args[@]}" -size 1x1 xc:black null: >"$dir/counts.txt" || fail "ImageMagick: $(cat "$dir/counts.txt")"
declare -A n
while read -r name value; do n[$name]=$value; done <"$dir/counts.txt"

# The glow changed a ring of pixels, none of the cube, none farther than 12 from it.
[ "${n[ring]}" -gt 40 ] || fail "the glow changed ${n[ring]} pixels"
[ "${n[on]}" = 0 ] || fail "the glow changed ${n[on]} pixels of the cube"
# The cube dilated by a disk of radius 12, within 12 of the ring's box only (whatever lies farther
# from the ring cannot reach it; dilating the whole picture took two seconds).
IFS='x+' read -r rw rh rx ry <<<"${n[box]}"
x0=$((rx > 12 ? rx - 12 : 0)) y0=$((ry > 12 ? ry - 12 : 0))
near="$((rx + rw + 12 - x0))x$((ry + rh + 12 - y0))+$x0+$y0"
far=$(convert \( "$dir/cube.png" -crop "$near" +repage -morphology Dilate Disk:12 -negate \) \
  \( "$dir/ring.png" -crop "$near" +repage \) -compose multiply -composite -format "%[fx:round(mean*w*h)]" info:)
[ "$far" = 0 ] || fail "the glow changed $far pixels farther than 12 from the cube"

# The tagged faces: faces 0 and 1 tint fewer pixels than every face, only where a face is, yellow.
two=${n[two]} all=${n[all]}
[ "$two" -gt 100 ] && [ "$two" -lt "$all" ] || fail "faces 0 and 1 tint $two pixels, every face $all"
[ "${n[stray]}" = 0 ] || fail "faces 0 and 1 tint ${n[stray]} pixels that no face covers"
[ "${n[yellow]}" -ge $((two * 95 / 100)) ] || fail "${n[yellow]} of the $two tinted pixels are yellow"

# The hidden layer.
[ "${n[body]}" -gt 500 ] || fail "the shown cube covers ${n[body]} pixels"
[ "${n[changed]}" = 0 ] || fail "the hidden cube changed ${n[changed]} pixels of the view"
echo "1 passed, 0 failed"

# The handles.
for c in red green blue; do
  base=${n[gizmo_none_$c]}
  for shot in gizmo_move gizmo_rotate; do
    m=${n[${shot}_$c]}
    [ "$m" -gt $((base + 150)) ] || fail "$shot: $m $c pixels, $base without a mode key"
  done
done
[ "${n[handles]}" -gt 500 ] || fail "the arcs and the segments cover the same pixels"
