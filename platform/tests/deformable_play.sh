#!/usr/bin/env bash
# A deformable through `kestomar script play`: assimp's glTF simple skin (a strip over two joints),
# brought in with `kestomar model convert` and made deformable by the script (two spheres, one
# chain; a second conversion gives 0, the getters -1 at the count), falls under gravity.
# The last frame written with --shot shows the drawn skin moved with its bodies (pixels read with
# ImageMagick); without the conversion it stays where it was.
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
what="deformable play"
# shellcheck source=play_common.sh
source "$(dirname "$0")/play_common.sh"

"$kestomar" model convert /usr/share/assimp/models/glTF2/simple_skin/simple_skin.gltf "$dir/skin.zor" >/dev/null 2>&1 ||
  fail "the glTF simple skin did not convert"
script() {
  cat >"$dir/$1.kss" <<SCRIPT
int d;
char text[64];
void OPEN()
{
	createEnvPhysicVoid(0);
	setEnvGravity(0, 30);
	d = $2;
	sprintf(text, "deformable %d spheres %d", d, getNbAddedDeformable(0));
	debug(text);
	sprintf(text, "again %d count %d chains %d past %d", $2, numberDeformable(),
		getEndJointDeformable(0) - getStartJointDeformable(0), getNbAddedDeformable(numberDeformable()));
	debug(text);
}
void LOOP()
{
	calculateEnvPhysic(0, 1.0);
}
void CLOSE()
{
}
SCRIPT
}
script fall "setWOtoDeformable(0, 0)"
script still "-1"
for frames in 1 12; do
  play "$dir/skin.zor" --script "$dir/fall.kss" --frames $frames --shot "$dir/fall$frames.png" --size 640x400
  expect 0 "compiled yes
variables 2 structures 0 functions 3
0: deformable 0 spheres 2
1: again 0 count 1 chains 1 past -1
frames $frames
size 640 400
restored yes"
done
play "$dir/skin.zor" --script "$dir/still.kss" --frames 12 --shot "$dir/still12.png" --size 640x400
expect 0 "compiled yes
variables 2 structures 0 functions 3
0: deformable -1 spheres -1
1: again -1 count 0 chains 0 past -1
frames 12
size 640 400
restored yes"
# The untextured skin is grey (r = g = b) over the sky (bluer than it is red). At the first frame it
# covers the view's middle; twelve frames later that place shows the sky and the skin lies lower.
grey() { IFS=, read -r r g b <<<"$(pixel "$1" "$2" "$3")"; [ "$r" -gt 100 ] && [ "$r" = "$g" ] && [ "$g" = "$b" ]; }
sky() { IFS=, read -r r g b <<<"$(pixel "$1" "$2" "$3")"; [ "$b" -gt $((r + 5)) ]; }
grey "$dir/fall1.png" 312 205 || fail "the skin is not at the view's middle at the first frame: $(pixel "$dir/fall1.png" 312 205)"
sky "$dir/fall12.png" 312 205 || fail "the skin is still at the middle after 12 frames: $(pixel "$dir/fall12.png" 312 205)"
grey "$dir/fall12.png" 312 245 || fail "the skin is not below the middle after 12 frames: $(pixel "$dir/fall12.png" 312 245)"
grey "$dir/still12.png" 312 205 || fail "the unconverted skin moved: $(pixel "$dir/still12.png" 312 205)"
sky "$dir/still12.png" 312 245 || fail "the unconverted skin reaches below the middle: $(pixel "$dir/still12.png" 312 245)"
echo "deformable play: ok"
