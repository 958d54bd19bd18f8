#!/usr/bin/env bash
# Skeleton editing through `kestomar macro run` on a real mesh: libcgal-demo's man as world object
# 0 of a scene, faces selected by their normal, then the "Bones Edit" presses of New Pivot, the
# automatic pivots and links, the nearest-node attribution, Dump and Convert to Tree: every vertex
# of the dump names one of the 7 nodes with weights in [0, 1], the saved scene holds one tree of
# 1 + 2 + 4 bones, and the frame of the tree is written. A title no panel has is a bad directive.
set -uo pipefail
kestomar=$1 dir=$2
fail() { echo "bones macro: $*"; exit 1; }
# shellcheck source=bones_common.sh
source "$(dirname "$0")/bones_common.sh"
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
man_scene
{ bones_lines; cat <<'MAC'; } >bones.mac
@panel "Bones Edit" 2305
@panel "Nowhere" 2305
@mouse 1200 400
@camera 0 -1.3 0.01 0 0 0
@set TOGGLE_GRID 0
@frame 2
MAC
"$kestomar" macro run man.zor bones.mac out.zor --shot tree.png --size 640x400 >out.txt 2>err.txt
status=$?
[ "$status" = 1 ] || fail "exit status $status (want 1 for the bad directive)"
out=$(cat out.txt)
grep -qx 'line 11: bad directive: @panel "Nowhere" 2305' <<<"$out" || fail "no bad directive line: $out"
grep -q 'message' <<<"$out" && fail "a press showed a message: $out"
grep -qx 'failed 1' <<<"$out" || fail "failed count: $out"
grep -qx "shot $dir/tree.png 640 400" <<<"$out" || fail "no shot: $out"
# Dump writes into the editor's working folder, the user data folder.
dump=$(find "$dir/xdg" -name dump.txt | head -n 1)
[ -n "$dump" ] || fail "Dump wrote no dump.txt"
vertices=$(sed -n 's/^vertices //p' <<<"$out")
# One line of numbers per vertex: i0 i1 i2 i3 w0 w1 w2 w3.
checked=$(sed -n '2,$s/^Vertices \[[0-9]*\]: indices(x4(\(.*\))) weights(\(.*\))$/\1,\2/p' "$dump" | tr ',' ' ' |
  awk -v want="$vertices" -v first="$(head -n 1 "$dump")" '
  NR == 1 && first != "Bones: 7" { print "first line " first; exit }
  NF != 8 { print "line " NR; exit }
  $1 < 0 || $1 > 6 || $2 < 0 || $2 > 6 { print "vertex " NR - 1 " unbound"; exit }
  { for (k = 5; k <= 8; k++) if ($k < 0 || $k > 1) { print "vertex " NR - 1 " weight " $k; exit } }
  END { if (NR != want) print NR " vertices of " want }')
[ -z "$checked" ] || fail "dump: $checked"
info=$("$kestomar" scene info out.zor) || fail "scene info refused the saved scene"
grep -qx 'trees 1' <<<"$info" || fail "trees: $info"
grep -qx 'bones 7' <<<"$info" || fail "bones: $info"
grep -qx 'world 1' <<<"$info" || fail "world: $info"
echo "1 passed, 0 failed"
