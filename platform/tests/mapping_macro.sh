#!/usr/bin/env bash
# The texture-space face selection and the mapping window through `kestomar macro run`: a cube,
# M to show its faces at their mapping, a rectangle held with Space over part of them, M again
# (face mode), command 40232 to open the window on that face set, Command A selecting the face
# set's vertices, M merging their mappings into the mean (the edges in the window shrink to a
# point), and the window closed; the pictures of the view and of the window are written and judged.
set -uo pipefail
kestomar=$1 dir=$2
fail() { echo "mapping macro: $*"; exit 1; }
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
cat >mapping.mac <<MAC
@command idm_addcube:
@select world 0
@keys m
@frame 1
@shot $dir/uv.png
@mouse 280 180
@button down
@frame 1
@mouse 760 620
@keys space
@frame 1
@button up
@frame 1
@shot $dir/uvselected.png
@keys m
@frame 1
@command 40232
@frame 2
@keys command a
@frame 1
@shot $dir/windowdrag.png
@keys m
@frame 1
@shot $dir/window.png
@command 40232
@log
MAC
"$kestomar" macro run - mapping.mac out.zor >out.txt 2>err.txt || fail "exit status $?: $(cat out.txt err.txt)"
out=$(cat out.txt)
grep -qx 'failed 0' <<<"$out" || fail "a line failed: $out"
grep -q 'Mappermania\|SelectFacesByMappingCoord\|DrawSelectedVertices' err.txt && fail "a stand-in ran: $(cat err.txt)"
for p in uv uvselected windowdrag window; do [ -s "$p.png" ] || fail "no $p.png"; done
# The texture-space view draws its edges in magenta over the middle of the view.
# (colours matched with a fuzz: the -fx interpreter takes about a second a picture)
share() { convert "$1" -crop "$2" +repage -fuzz 20% -fill white -opaque "$3" -fill black +opaque white -format '%[fx:mean]' info:; }
magenta=$(share uv.png 400x400+320+200 'rgb(255,0,255)')
awk -v m="$magenta" 'BEGIN { exit !(m > 0.001) }' || fail "no magenta edges in the view ($magenta)"
# The face set's edges in the window before the merge, none after it.
before=$(share windowdrag.png 600x600+20+70 'rgb(255,85,255)')
after=$(share window.png 600x600+20+70 'rgb(255,85,255)')
awk -v b="$before" -v a="$after" 'BEGIN { exit !(b > 0.002 && a < b / 10) }' || fail "edges before $before, after $after"
"$kestomar" scene info out.zor | grep -qx 'world 1' || fail "scene info: $(# The face set's edges in the window before the merge, none after it.
before=$(share windowdrag.png 600x600+20+70 'rgb(255,85,255)')
after=$(share window.png 600x600+20+70 'rgb(255,85,255)')
awk -v b="$before" -v a="$after" 'BEGIN { exit !(b > 0.002 && a < b / 10) }' || fail "edges before $before, after $after"
"$kestomar" scene info out.zor)"
echo "1 passed, 0 failed"
