#!/usr/bin/env bash
# The mesh brushing tool and the inflate brush through `kestomar macro run` on a real mesh:
# libcgal-demo's elephant, scaled by 8 (SCALE MUL), as world object 0 of a scene. Command 57275
# turns the mode on, a drag across the elephant by @mouse and @button pushes the skin out along the
# path, 57275 turns it off: the mesh stays closed, its bounds grow only near the path (its feet and
# trunk tip stay), one undo record was taken and the undo (40086) gives back the object's bytes.
# With the placing switch in mode 5, a click inflates; a click off the object changes nothing. The
# frame during the drag shows the red brush disc with the yellow spot and the heads-up icon.
# The third argument picks the group: scene (the scaled elephant, its record and mesh info, written
# to the folder the fourth argument names, a CTest fixture), brush (the drag and the undo) or
# inflate, each its own CTest test reading the scene group's folder.
set -uo pipefail
kestomar=$1 dir=$2 group=$3 made=$4
fail() { echo "brushing macro: $*"; exit 1; }
# shellcheck source=channel_count.sh
source "$(dirname "$0")/channel_count.sh"
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
case "$group" in
scene)
tar -xzf /usr/share/doc/libcgal-dev/data.tar.gz --occurrence data/meshes/elephant.off || fail "no libcgal-demo archive"
"$kestomar" model convert data/meshes/elephant.off small.zor >/dev/null || fail "elephant.off did not convert"
printf 'SCALE MUL 8\n@frame 1\n' >scale.mac
"$kestomar" macro run small.zor scale.mac elephant.zor >/dev/null 2>&1 || fail "the elephant was not scaled"
"$kestomar" scene extract elephant.zor elephant before.rec >/dev/null || fail "no elephant in the scene"
"$kestomar" mesh info before.rec >before.txt || fail "mesh info refused the elephant"
mkdir -p "$made" && cp elephant.zor before.rec before.txt "$made/" || fail "the scene was not kept in $made"
echo "1 passed, 0 failed"
exit 0
;;
brush|inflate) cp "$made/elephant.zor" "$made/before.rec" "$made/before.txt" . || fail "no scene made by the scene group" ;;
*) echo "brushing_macro.sh: unknown group '$group'"; exit 2 ;;
esac

if [ "$group" = brush ]; then
# The drag: from the flank across the back, $1 frames with the button held.
drag() {
  echo '@set FORCE_BRUSH 0.14'
  echo '@command 57275'
  echo '@frame 2'
  echo '@mouse 470 430'
  echo '@frame 1'
  echo '@button left down'
  for k in $(seq 1 "$1"); do
    echo "@mouse $((470 + 6 * k)) $((430 - 3 * k))"
    echo '@frame 1'
  done
}
{
  drag 12
  echo "@shot $dir/during.png"
  echo '@button left up'
  echo '@frame 1'
  echo '@command 57275'
  echo '@frame 1'
  echo '@print'
} >brush.mac
"$kestomar" macro run elephant.zor brush.mac brushed.zor >out.txt 2>err.txt || fail "exit status $?: $(cat out.txt err.txt)"
out=$(cat out.txt)
grep -qx 'line 2: tooltip: BRUSHING' <<<"$out" || fail "no tooltip: $out"
grep -q 'message' <<<"$out" && fail "a message was shown: $out"
grep -qx 'undo 1' <<<"$out" || fail "not one undo record for the press: $out"
"$kestomar" scene info brushed.zor | grep -qx 'world 1' || fail "scene info: $("$kestomar" scene info brushed.zor)"
"$kestomar" scene extract brushed.zor elephant after.rec >/dev/null || fail "no elephant after the strokes"
"$kestomar" mesh info after.rec >after.txt || fail "mesh info refused the brushed elephant"
grep -qx 'open edges 0' after.txt || fail "open edges after the strokes: $(cat after.txt)"
cmp -s before.rec after.rec && fail "the strokes changed nothing"
# The bounds: the path crosses the flank, facing the camera (+z), pushed by 0.14 a frame: the box
# grows towards the camera only, never at the feet or the trunk's tip (y) nor much sideways.
read -r _ bx0 by0 bz0 bx1 by1 bz1 < <(grep '^bounds' before.txt)
read -r _ ax0 ay0 az0 ax1 ay1 az1 < <(grep '^bounds' after.txt)
awk -v a="$ax0 $ay0 $az0 $ax1 $ay1 $az1" -v b="$bx0 $by0 $bz0 $bx1 $by1 $bz1" 'BEGIN {
  split(a, A, " "); split(b, B, " ");
  if (A[2] != B[2] || A[5] != B[5]) exit 1;                        # the feet and the trunk tip
  if (A[1] < B[1] - 0.3 || A[4] > B[4] + 0.3) exit 1;              # not much wider
  if (!(A[6] > B[6] + 0.2) || A[3] != B[3]) exit 2;                # towards the camera only
  exit 0 }' || fail "bounds moved away from the path: before $(grep '^bounds' before.txt) after $(grep '^bounds' after.txt)"
# During the drag: the red preview and the yellow spot near the pointer, the black brush icon.
red=$(channel_count during.png 160x160+460+300 'r>0.6 && g<0.45 && b<0.45' '%[fx:mean]')
yellow=$(channel_count during.png 160x160+460+300 'r>0.8 && g>0.8 && b<0.4' '%[fx:mean]')
icon=$(channel_count during.png 100x100+20+40 'r<0.1 && g<0.1 && b<0.1' '%[fx:mean]')
awk -v r="$red" -v y="$yellow" -v i="$icon" 'BEGIN { exit !(r > 0.01 && y > 0.05 && i > 0.9) }' ||
  fail "the brush is not seen (red $red, yellow $yellow, icon $icon)"

# The undo after the strokes gives the elephant's bytes back.
{
  drag 3
  echo '@button left up'
  echo '@frame 1'
  echo '@command 57275'
  echo '@command 40086'
  echo '@frame 1'
} >undo.mac
"$kestomar" macro run elephant.zor undo.mac undone.zor >undo.txt 2>&1 || fail "undo run: $(cat undo.txt)"
"$kestomar" scene extract undone.zor elephant undone.rec >/dev/null || fail "no elephant after the undo"
cmp -s before.rec undone.rec || fail "the undo did not give the elephant back"
echo "1 passed, 0 failed"
exit 0
fi

# The inflate brush: the placing switch in mode 5, a click on the flank swells it (one undo record,
# the same vertex count), a click beside the elephant changes nothing; mode 6 is refused.
cat >inflate.mac <<MAC
@set TOGGLE_POZADDED 1
@set POZADDED_SELECTMODE 6
@set POZADDED_SELECTMODE 5
@set RADIUS_IMPOSTORS_PATCH 1.5
@click 150 700
@frame 1
@click 500 420
@frame 1
@shot $dir/inflate.png
@print
MAC
"$kestomar" macro run elephant.zor inflate.mac inflated.zor >inflate.txt 2>&1
[ $? = 1 ] || fail "mode 6 was not refused: $(cat inflate.txt)"
grep -q 'line 2: bad directive' inflate.txt || fail "no refusal of mode 6: $(cat inflate.txt)"
grep -qx 'undo 1' inflate.txt || fail "not one undo record for the inflate click: $(cat inflate.txt)"
"$kestomar" scene extract inflated.zor elephant inflated.rec >/dev/null || fail "no elephant after the inflate"
"$kestomar" mesh info inflated.rec >inflated.txt || fail "mesh info refused the inflated elephant"
grep -qx 'vertices 2775' inflated.txt || fail "the inflate changed the vertex count: $(cat inflated.txt)"
grep -qx 'open edges 0' inflated.txt || fail "open edges after the inflate: $(cat inflated.txt)"
cmp -s before.rec inflated.rec && fail "the click did not inflate"
cyan=$(convert inflate.png -crop 200x200+400+320 -fx '(g-r>0.12&&b-r>0.12)?1:0' -format '%[fx:mean]' info:)
awk -v c="$cyan" 'BEGIN { exit !(c > 0.02) }' || fail "the inflate sphere is not seen ($cyan)"
echo "1 passed, 0 failed"
