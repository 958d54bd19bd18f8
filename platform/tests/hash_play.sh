#!/usr/bin/env bash
# A script's hash poke on the texture of a scene's cube through `kestomar script play`: the texels
# change at once, reach the picture with the frame after the poke (the last frame written with
# --shot, its middle pixel read with ImageMagick), and the script's own copy put back at the stop
# leaves the scene as it was.
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
what="script hash poke"
# shellcheck source=play_common.sh
source "$(dirname "$0")/play_common.sh"

printf '@command idm_addcube:\n' >"$dir/make.mac"
"$kestomar" macro run - "$dir/make.mac" "$dir/scene.zor" >/dev/null 2>&1 || fail "macro run made no scene"
# Frame 3 fills the cube's 128 x 128 texture (slot 0) with red through the hash methods.
cat >"$dir/poke.kss" <<'SCRIPT'
pixel h;
int frame;
char kept[65536];
char text[64];
void OPEN()
{
	h.Load(0);
	frame = 0;
	getDataTexture(0, "kept", 128, 128);
}
void LOOP()
{
	frame = frame + 1;
	if (frame == 3)
	{
		h.Set(0, 0, 0, 128, 128, 0, 255);
		h.Set(0, 0, 0, 128, 128, 1, 0);
		h.Set(0, 0, 0, 128, 128, 2, 0);
		sprintf(text, "poked %d %d %d", h.Peek(0, 5, 7, 0), h.Peek(0, 5, 7, 1), h.Peek(0, 127, 127, 2));
		debug(text);
	}
}
void CLOSE()
{
	setDataTexture(0, "kept", 128, 128);
}
SCRIPT
for frames in 3 4; do
  play "$dir/scene.zor" --script "$dir/poke.kss" --frames $frames --shot "$dir/poke$frames.png" --size 640x400
  expect 0 "compiled yes
variables 4 structures 0 functions 3
0: poked 255 0 0
frames $frames
size 640 400
restored yes"
done
# The cube's front face in the middle of the view: grey as the texture was in the poke's own
# frame, red without green or blue in the next.
before=$(pixel "$dir/poke3.png" 320 200) after=$(pixel "$dir/poke4.png" 320 200)
IFS=, read -r r g b <<<"$before"
[ "$r" -gt 30 ] && [ "$r" = "$g" ] && [ "$g" = "$b" ] || fail "the cube before the upload is $before, not grey"
IFS=, read -r r g b <<<"$after"
[ "$r" -gt 30 ] && [ "$g" = 0 ] && [ "$b" = 0 ] || fail "the cube after the upload is $after, not red"
echo "$what: passed"
