#!/usr/bin/env bash
# A shader edited in the shader editor's pane while the scene script plays, headless through
# `macro run`: Command + S saves it and recompiles in place every slot of the scene made from the
# file, so the cube whose ambient context is slot 0 draws with the new text and the colour the
# script gave the slot (red, then yellow). A second edit compiles as slot 0's vertex format
# (normals) but not as slot 1's (quads, no normals): the save passes its check, slot 1's
# recompilation fails, the play stops, and the editor goes on (a cube added afterwards).
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1
fail() { echo "shader update: $*"; exit 1; }
# shellcheck source=channel_count.sh
source "$(dirname "$0")/channel_count.sh"
# The count of pixels of the view (left of the panel column), every second row and column, that
# pass the channel tests.
count() {
  convert "$1" -crop 350x370+0+24 +repage -sample 50% "$dir/sampled.png" && channel_count "$dir/sampled.png" 175x185+0+0 "$2"
}
red() { count "$1" 'r>0.8 && g<0.2 && b<0.2'; }
yellow() { count "$1" 'r>0.8 && g>0.8 && b<0.2'; }
# The play's sky (the editing view's background is grey).
sky() { count "$1" 'b>0.6 && r<0.35'; }

printf '@command idm_addcube:\n' >"$dir/make.mac"
"$kestomar" macro run - "$dir/make.mac" "$dir/base.zor" >"$dir/make.txt" 2>&1 || { cat "$dir/make.txt"; fail "no cube"; }
printf '[DEFINES]\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n\tPSVECTOR COL;\n[TECHNIQUE]\n\tModel3\n[PASS0]\n\t[POSITION]\n\t\ttmp = iPos *4 WORLD;\n\t\toPos = tmp *4 VIEWPROJ;\n\t[SHADER]\n\t\tOut = COL;\n[END]\n' >"$dir/col.fx"
# The scene's script: the drawn scene passes (which use the objects' contexts), slots 0 and 1
# from the file, red for slot 0 and slot 0 as the cube's ambient context.
cat >"$dir/scene.kss" <<'EOF'
void OPEN()
{
	ToggleSuperRendu(1);
	createShaderNormal(0, "col.fx");
	createShaderQuads(1, "col.fx");
	setVectorXYZ(0, "COL", 1.0, 0.0, 0.0);
	setWorldShaderContextAmbient(0, 0);
}
void LOOP()
{
}
void CLOSE()
{
	ToggleSuperRendu(0);
}
EOF
"$kestomar" script play "$dir/base.zor" --script "$dir/scene.kss" --frames 0 --save "$dir/scene.zor" >"$dir/play.txt" 2>&1
grep -q "^compiled yes" "$dir/play.txt" && [ -s "$dir/scene.zor" ] || { cat "$dir/play.txt"; fail "the scene was not made"; }

# F5 plays, F4 opens the pane (shader editing on the running scene), F8 its file; the first
# edit adds a statement before "[END]" (line 12), the second one a normal read in the vertex
# statements (four lines up from the caret's line after the first).
{
  printf '@keys f5\n@frame 3\n@shot %s\n@keys f4\n@frame 1\n@keys f8\n@frame 10\n' "$dir/red.png"
  for i in $(seq 12); do printf '@keys down\n@frame 1\n'; done
  printf '@type Out.g = 1.0;\n@keys return\n@frame 1\n@keys command s\n@frame 1\n@keys f4\n@frame 10\n'
  printf '@shot %s\n@keys f4\n@frame 10\n' "$dir/yellow.png"
  for i in $(seq 4); do printf '@keys up\n@frame 1\n'; done
  printf '@type N = iNorm *3 WORLD;\n@keys return\n@frame 1\n@keys command s\n@frame 1\n@keys f4\n@frame 10\n'
  printf '@shot %s\n@command idm_addcube:\n' "$dir/stopped.png"
} >"$dir/edit.mac"
out=$("$kestomar" macro run "$dir/scene.zor" "$dir/edit.mac" --shot "$dir/end.png" --size 640x400 2>"$dir/stderr")
[ $? = 0 ] || { cat "$dir/stderr"; fail "macro run: $out"; }
grep -q "^world 2\$" <<<"$out" || fail "no cube added after the failed recompilation: $out"
tr -d '\r' <"$dir/col.fx" | grep -q '^Out.g = 1.0;$' || fail "the first edit was not saved"
tr -d '\r' <"$dir/col.fx" | grep -q '^N = iNorm \*3 WORLD;$' || fail "the second edit was not saved"
# The cube: red, then yellow (the new text with the kept colour; green alone would be the new
# text without it), then neither once the play has stopped.
r=$(red "$dir/red.png") y=$(yellow "$dir/yellow.png")
[ "$r" -gt 1200 ] || fail "the cube is not red before the edit ($r pixels)"
[ "$(red "$dir/yellow.png")" -lt 30 ] && [ "$y" -gt 1200 ] || fail "the cube is not yellow after the save ($y pixels)"
[ "$(yellow "$dir/stopped.png")" -lt 150 ] && [ "$(red "$dir/stopped.png")" -lt 150 ] ||
  fail "the cube still draws through the script's effects after the failed recompilation"
[ "$(sky "$dir/yellow.png")" -gt 5000 ] && [ "$(sky "$dir/stopped.png")" -lt 500 ] ||
  fail "the play did not stop after the failed recompilation"
echo "shader update: ok"
