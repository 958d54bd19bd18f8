#!/usr/bin/env bash
# The script editor's pane headless: `macro run` with `@command 453` opens it on the scene's
# script, ten frames later the shot shows it: green 0-based line numbers in the grey gutter, the
# type word "void" in cyan, and the pane's darkened view; a second 453 closes it again.
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1
fail() { echo "script pane: $*"; exit 1; }
# shellcheck source=channel_count.sh
source "$(dirname "$0")/channel_count.sh"

printf '@command 453\n@frame 10\n@shot %s\n@command 453\n@frame 10\n@shot %s\n' "$dir/open.png" "$dir/closed.png" >"$dir/pane.mac"
out=$("$kestomar" macro run - "$dir/pane.mac" 2>"$dir/stderr")
[ $? = 0 ] || { cat "$dir/stderr"; fail "macro run: $out"; }
grep -q "^shot $dir/open.png 1280 800\$" <<<"$out" || fail "macro run printed: $out"
# The gutter (x below 60) holds green digits; the text column cyan glyphs of "void".
green=$(channel_count "$dir/open.png" 60x500+0+24 'g>0.8 && r<0.3 && b<0.3')
[ "${green%.*}" -gt 100 ] || fail "no green line numbers ($green pixels)"
cyan=$(channel_count "$dir/open.png" 400x500+72+24 'g>0.8 && b>0.8 && r<0.3')
[ "${cyan%.*}" -gt 50 ] || fail "no cyan type words ($cyan pixels)"
green=$(channel_count "$dir/closed.png" 60x500+0+24 'g>0.8 && r<0.3 && b<0.3')
[ "${green%.*}" -lt 10 ] || fail "line numbers after the pane closed ($green pixels)"
echo "script pane: ok"
