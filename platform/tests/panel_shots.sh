#!/usr/bin/env bash
# The panels headless through `macro run`: "Create Objects" opened by a click on its title and its
# cube button pressed adds a cube, which the shot shows beside the open panel; the shipped panel
# script "Quick Primitives" adds a cylinder and a sphere; a panel that no panel bears is a bad
# directive.
# Arguments: the kestomar executable, a scratch folder.
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1
fail() { echo "panel shots: $*"; exit 1; }
count() { sed -n "s/^$1 //p" <<<"$2"; }

# The column of a 1280 x 800 frame: closed panels' titles every 38 pixels from y 58.
{ printf '@camera 0 -4 -6 0 0 0\n@frame 2\n@shot %s\n' "$dir/closed.png"
  printf '@click 1100 172\n@frame 40\n@panel "Create Objects" 257\n@frame 3\n@shot %s\n' "$dir/create.png"
  printf '@panel "Quick Primitives" 258\n@panel "Quick Primitives" 259\n@frame 2\n'
  printf '@panel "No Such Panel" 257\n'; } >"$dir/create.mac"
out=$("$kestomar" macro run - "$dir/create.mac" 2>"$dir/stderr")
[ "$(count world "$out")" = 3 ] || { cat "$dir/stderr"; fail "3 world objects expected: $out"; }
grep -q '^line 12: bad directive: @panel "No Such Panel" 257$' <<<"$out" || fail "the unknown panel was taken: $out"
# The open panel changes the column; the cube the view.
changed() {  # the pixels of region $1 that differ between the two shots
  convert "$dir/closed.png" -crop "$1" +repage "$dir/a.png"
  convert "$dir/create.png" -crop "$1" +repage "$dir/b.png"
  compare -metric AE "$dir/a.png" "$dir/b.png" null: 2>&1
}
column=$(changed 290x800+990+0) view=$(changed 990x800+0+0)
[ "${column%% *}" -gt 2000 ] || fail "the open panel changed $column column pixels"
[ "${view%% *}" -gt 5000 ] || fail "the cube changed $view view pixels"

echo "panel shots: ok"
