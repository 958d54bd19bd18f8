#!/usr/bin/env bash
# The shader editor's pane through the frame headless: `macro run` with F4 opens it, the shader
# file chosen through its open command comes in, the frame's compile check runs 200 frames after
# the last key or click and marks the broken line with the ERROR band (none in the shot before),
# and Command + S saves the pane's text to its file with CR LF line ends.
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1
fail() { echo "shader pane: $*"; exit 1; }
# shellcheck source=channel_count.sh
source "$(dirname "$0")/channel_count.sh"

# An effect whose second vertex statement calls an unknown function (its line 10, 0-based 9), and
# a scene whose script names it in a shader call (in a comment: the pane reads the names only).
effect='[VERTEXFORMAT]\n\tXYZ\n[DEFINES]\n\tMATRIX VIEWPROJ;\n\tPSCONST white=1.0,1.0,1.0,1.0;\n[TECHNIQUE]\n\tModel3\n[PASS0]\n\t[POSITION]\n\t\toPos = iPos *4 VIEWPROJ;\n\t\toPos = frobnicate(iPos);\n\t[SHADER]\n\t\tOut = white;\n[END]\n'
printf "$effect" >"$dir/broken.shd"
printf 'void OPEN()\n{\n}\n// createShader("broken.shd");\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n' >"$dir/scene.kss"
"$kestomar" script play - --script "$dir/scene.kss" --frames 0 --save "$dir/scene.zor" >"$dir/play.txt" 2>&1 ||
  { cat "$dir/play.txt"; fail "the scene was not made"; }
# F4 opens the pane, F8 its file name bar's next shader of the script, a click after the pane's
# fade starts the 200 frames of the check.
cat >"$dir/pane.mac" <<EOF
@keys f4
@frame 1
@keys f8
@frame 30
@click 400 300
@frame 1
@shot $dir/before.png
@frame 205
@shot $dir/after.png
@keys command s
@frame 1
EOF
out=$("$kestomar" macro run "$dir/scene.zor" "$dir/pane.mac" 2>"$dir/stderr")
[ $? = 0 ] || { cat "$dir/stderr"; fail "macro run: $out"; }
grep -q "^shot $dir/after.png 1280 800\$" <<<"$out" || fail "macro run printed: $out"
# The ERROR band (dark red) across the broken line after the check only (the grid's red axis
# behind the pane gives about a thousand such pixels in both).
red() { channel_count "$1" 1000x700+100+24 'r>0.2 && g<0.05 && b<0.05'; }
before=$(red "$dir/before.png") after=$(red "$dir/after.png")
[ "${before%.*}" -lt 3000 ] || fail "an error band before the check ($before pixels)"
[ "${after%.*}" -gt 10000 ] || fail "no error band after the check ($after pixels)"
# Saved with CR LF line ends, the text otherwise as it was.
[ "$(tr -d '\r' <"$dir/broken.shd" | md5sum)" = "$(printf "$effect" | md5sum)" ] ||
  fail "the saved text differs"
grep -q $'\r$' "$dir/broken.shd" || fail "not saved (no CR LF line ends)"
echo "shader pane: ok"
