#!/usr/bin/env bash
# The sculpt tool through `kestomar macro run` on a real mesh: libcgal-demo's elephant as world
# object 0 of a scene, command 15563 (its dialog's OK: an empty work object), three clicks on
# the working plane, Return (a cut of the flat triangle by its own plane changes nothing), 15563
# again: the scene holds one more world object, SCULPT, of one triangle; the frames during and
# after the tool are written (the yellow triangle with its black edges on the green plane, then
# the new object beside the elephant).
set -uo pipefail
kestomar=$1 dir=$2
fail() { echo "sculpt macro: $*"; exit 1; }
# shellcheck source=channel_count.sh
source "$(dirname "$0")/channel_count.sh"
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
tar -xzf /usr/share/doc/libcgal-dev/data.tar.gz --occurrence data/meshes/elephant.off || fail "no libcgal-demo archive"
"$kestomar" model convert data/meshes/elephant.off elephant.zor >/dev/null || fail "elephant.off did not convert"
cat >sculpt.mac <<MAC
@answer ok
@command 15563
@frame 30
@click 600 300
@click 700 350
@click 620 450
@shot $dir/during.png
@keys return
@frame 1
@command 15563
@frame 1
@print
MAC
"$kestomar" macro run elephant.zor sculpt.mac out.zor --shot after.png >out.txt 2>err.txt || fail "exit status $?: $(cat out.txt err.txt)"
out=$(cat out.txt)
grep -qx 'line 2: tooltip: SCULPT' <<<"$out" || fail "no tooltip: $out"
grep -q 'message' <<<"$out" && fail "a message was shown: $out"
[ "$(grep -c '^world 2$' <<<"$out")" = 2 ] || fail "not one more world object: $out"
grep -qx 'undo 1' <<<"$out" || fail "no undo record of the new object: $out"
"$kestomar" scene info out.zor | grep -qx 'world 2' || fail "scene info: $("$kestomar" scene info out.zor)"
"$kestomar" scene extract out.zor SCULPT sculpt.rec >extract.txt || fail "no SCULPT object: $(cat extract.txt)"
grep -qx 'world 1' extract.txt || fail "SCULPT is not world object 1: $(cat extract.txt)"
"$kestomar" mesh info sculpt.rec >info.txt || fail "mesh info refused the record"
grep -qx 'faces 1' info.txt || fail "not one triangle: $(cat info.txt)"
grep -qx 'vertices 3' info.txt || fail "not three vertices: $(cat info.txt)"
# During the tool the triangle is yellow under its black edges; afterwards the view shows grey.
yellow=$(channel_count during.png 80x120+600+310 'r>0.3 && g>0.3 && b<0.15' '%[fx:mean]')
awk -v y="$yellow" 'BEGIN { exit !(y > 0.15) }' || fail "no yellow triangle in the frame ($yellow)"
[ -s after.png ] || fail "no picture after the tool"
echo "1 passed, 0 failed"
