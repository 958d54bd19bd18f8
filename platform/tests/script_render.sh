#!/usr/bin/env bash
# The scripts' rendering through `kestomar script play`: the frame a play presents last, written
# with --shot and judged with ImageMagick, and the camera, lens, matrix, texture and image
# built-ins with their exact output, and the scenes a script draws. The third argument picks one
# group of cases, each its own CTest test so that they run side by side; the fourth names the
# scene made by made_scene.sh (cubesphere).
set -uo pipefail
kestomar=$1 dir=$2 group=$3 made=$4
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
what="script render"
# shellcheck source=play_common.sh
source "$(dirname "$0")/play_common.sh"

# The cube and sphere scene of made_scene.sh, made once for every group.
cp "$made" "$dir/scene.zor" || fail "no scene made by made_scene.sh"
printf 'void OPEN()\n{\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n' >"$dir/idle.kss"

case "$group" in
shots)
# The frame the play presented last, at the size asked, the same file from two runs; the scene's
# sphere is drawn in its middle over the environment.
play "$dir/scene.zor" --script "$dir/idle.kss" --frames 3 --shot "$dir/idle.png" --size 320x200
expect 0 "compiled yes
variables 0 structures 0 functions 3
frames 3
size 320 200
restored yes"
[ "$(identify -format '%w %h %[channels]' "$dir/idle.png")" = "320 200 srgb" ] || fail "the shot is $(identify "$dir/idle.png")"
[ "$(pixel "$dir/idle.png" 160 100)" != "0,0,0" ] || fail "the sphere is not in the middle of the shot"
# The corner shows the built-in environment's sky (its blue above its red), as every frame of a
# headless play does.
IFS=, read -r cr _ cb <<< "$(pixel "$dir/idle.png" 10 190)"
[ "$cb" -gt "$cr" ] || fail "the view's corner is $(pixel "$dir/idle.png" 10 190)"
cp "$dir/idle.png" "$dir/first.png"
play "$dir/scene.zor" --script "$dir/idle.kss" --frames 3 --shot "$dir/idle.png" --size 320x200
cmp -s "$dir/idle.png" "$dir/first.png" || fail "two plays wrote different shots"
# The default size is the one of edit --shot.
play - --script "$dir/idle.kss" --frames 1 --shot "$dir/default.png"
expect 0 "compiled yes
variables 0 structures 0 functions 3
frames 1
size 1280 800
restored yes"
[ "$(identify -format '%w %h' "$dir/default.png")" = "1280 800" ] || fail "the default shot is $(identify "$dir/default.png")"
# The draw callbacks set in OPEN run once a frame in the rendered view (whose lighting the
# rendered mode computes: the scene is not restored), the pre-render one before the post-render
# one; LOOP runs before the frame's view.
cat >"$dir/callbacks.kss" <<'SCRIPT'
int afters;
int befores;
char text[64];
int after()
{
	afters = afters + 1;
	return 0;
}
int before()
{
	if (befores == afters) befores = befores + 1;
	return 0;
}
void OPEN()
{
	ToggleSuperRendu(1);
	setPostRenderFunction("after");
	setPreRenderFunction("before");
}
void LOOP()
{
	sprintf(text, "after %d before %d", afters, befores);
	debug(text);
}
void CLOSE()
{
}
SCRIPT
play "$dir/scene.zor" --script "$dir/callbacks.kss" --frames 3
expect 1 "compiled yes
variables 3 structures 0 functions 5
0: after 1 before 1
1: after 2 before 2
2: after 3 before 3
frames 3
restored no"
;;
images)
# A photograph (assimp-testmodels' earth, made a PNG by ImageMagick) loaded, read, saved as PNG and
# TGA and loaded again (ImageMagick reads both the same as the photograph); put into a texture slot
# and a mirrored copy streamed into it on a loader thread (the script waits for it, then stops);
# the slot freed at the end leaves the scene as it was; a missing image stops the run with its
# full path.
photo=/usr/share/assimp/models/LWO/LWO2/MappingModes/earthSpherical.jpg
[ -r "$photo" ] || fail "no photograph at $photo"
convert "$photo" -resize 256x128! "$dir/earth.png"
convert "$dir/earth.png" -flop "$dir/mirrored.png"
cat >"$dir/images.kss" <<'SCRIPT'
char buf[131072];
char text[128];
int frame;
int loaded;
void OPEN()
{
	int w;
	int h;
	int r;
	loadImage(0, "earth.png");
	w = valueImageW(0);
	h = valueImageH(0);
	sprintf(text, "image %d %d type %d", w, h, typeImage(0));
	debug(text);
	r = getImageR(0, 10, 20) + getImageG(0, 10, 20) + getImageB(0, 10, 20);
	sprintf(text, "outside %d %d", getImageR(64, 0, 0), getImageGray(0, 1, 1));
	debug(text);
	saveImage(0, "saved.png");
	copyImage(0, "buf");
	saveTGA("saved.tga", buf, w, h);
	loadImage(1, "saved.png");
	loadImage(2, "saved.tga");
	sprintf(text, "reloaded %d %d", getImageR(1, 10, 20) + getImageG(1, 10, 20) + getImageB(1, 10, 20) - r, getImageG(2, 200, 100) - getImageG(0, 200, 100));
	debug(text);
	initTexture(40, "buf", w, h);
	sprintf(text, "slot %d %d same %d", getTextureX(40), getTextureY(40), peekG(40, 200, 100) - getImageG(0, 200, 100));
	debug(text);
	loadImageTexture(40, "mirrored.png");
	loaded = 0;
	frame = 0;
}
void LOOP()
{
	frame = frame + 1;
	if (loaded == 0)
	{
		if (peekG(40, 255 - 200, 100) == getImageG(0, 200, 100))
		{
			if (peekG(40, 255 - 3, 7) == getImageG(0, 3, 7))
			{
				loaded = 1;
				debug("streamed");
				stopAnim();
			}
		}
	}
}
void CLOSE()
{
	if (loaded == 0) debug("not streamed");
	freeTexture(40);
	if (isTextureUsed(40) == 0) debug("freed");
	if (loadImage(3, "missing.png") == -1) debug("never");
}
SCRIPT
play "$dir/scene.zor" --script "$dir/images.kss" --frames 100000
# The frame the load lands on depends on the loader thread: the count is left out.
grep -q "^frames [0-9]*$" <<<"$out" || fail "no frame count in: $out"
out=$(grep -v "^frames " <<<"$out")
expect 1 "compiled yes
variables 4 structures 0 functions 3
0: image 256 128 type 1
1: outside 0 0
2: reloaded 0 0
3: slot 256 128 same 0
4: streamed
5: freed
CLOSE[8]: Error file $dir/missing.png not found.
runtime error: line 47: Error file $dir/missing.png not found. In calling function \"CLOSE(...)\".
restored yes"
# The TGA's rows run from the bottom, as its header says: ImageMagick turns it upright with
# -auto-orient, netpbm's reader by itself.
convert "$dir/saved.tga" -auto-orient "$dir/saved-tga.png"
tgatoppm "$dir/saved.tga" | pnmtopng >"$dir/saved-netpbm.png" 2>/dev/null
for saved in saved.png saved-tga.png saved-netpbm.png; do
  [ "$(compare -metric AE "$dir/earth.png" "$dir/$saved" null: 2>&1)" = 0 ] || fail "$saved differs from the photograph"
done
[ "$(identify -format '%m %w %h' "$dir/saved.tga")" = "TGA 256 128" ] || fail "saved.tga: $(identify "$dir/saved.tga")"
;;
fsr)
# The exposure quad of a mid grey (128) with prm1 0 and prm2 1 gives 0.75 (192); the measured mean
# of a grey picture of 128 is 128. The sharpening pass of a photograph (assimp-testmodels' earth,
# 256 x 256) against the plain quad of the same texture: edges come out stronger (more Laplacian
# energy), a flat texture comes out unchanged.
photo=/usr/share/assimp/models/LWO/LWO2/MappingModes/earthSpherical.jpg
[ -r "$photo" ] || fail "no photograph at $photo"
convert "$photo" -resize 256x256! "PNG32:$dir/earth.png"
convert -size 4x4 xc:'rgb(128,128,128)' "PNG32:$dir/grey.png"
fsrplay() {  # $1 the LOOP's drawing, $2 the shot
  cat >"$dir/fsr.kss" <<SCRIPT
char buf[262144];
char text[64];
void OPEN()
{
	loadImage(0, "earth.png");
	copyImage(0, "buf");
	initTexture(40, "buf", 256, 256);
	loadImage(1, "grey.png");
	copyImage(1, "buf");
	initTexture(41, "buf", 4, 4);
}
void LOOP()
{
	renderBEGIN();
	clearRenderRGBA(0.0, 0.0, 0.0, 1.0);
$1
	renderEND();
}
void CLOSE()
{
	freeTexture(40);
	freeTexture(41);
}
SCRIPT
  play "$dir/scene.zor" --script "$dir/fsr.kss" --frames 2 --shot "$dir/$2.png" --size 256x256
}
# One frame holds two cases: the sharpening pass of the flat texture over the whole frame, and
# the exposure square over its top-left quarter.
fsrplay "	quadFSR(41, 256, 256, 256, 256, 0.0);
	quadExposure(41, 0, 0, 128, 128, 0.0, 1.0);
	sprintf(text, \"mean %.1f\", calculateExposition(41));
	debug(text);" exposure
expect 0 "compiled yes
variables 2 structures 0 functions 3
0: mean 128.0
1: mean 128.0
frames 2
size 256 256
restored yes"
IFS=, read -r er eg eb <<<"$(pixel "$dir/exposure.png" 64 64)"
for c in $er $eg $eb; do
  d=$((c - 192)); [ "${d#-}" -le 3 ] || fail "the exposure of grey is $er,$eg,$eb, not 192"
done
# The sharpened flat texture is the flat grey the plain quad of it draws (128).
convert -size 256x128 'xc:rgb(128,128,128)' "$dir/flat.png"
convert "$dir/exposure.png" -crop 256x128+0+128 +repage "$dir/flatsharp.png"
[ "$(compare -metric AE -fuzz 1% "$dir/flat.png" "$dir/flatsharp.png" null: 2>&1)" = 0 ] || fail "the sharpening changed a flat picture"
fsrplay "	Quad(40, 0, 0, 256, 256, 0.0, 0.0, 1.0, 1.0);" plain
fsrplay "	quadFSR(40, 256, 256, -1, 400, 0.0);" sharp
fsrplay "	QuadFSR(40, 256, 256, 256, 256, 0.0);" sharp2
cmp -s "$dir/sharp.png" "$dir/sharp2.png" || fail "the source size changed the sharpened picture"
energy() { convert "$1" -colorspace gray -morphology Convolve Laplacian:0 -format '%[fx:mean*1000]' info:; }
plain=$(energy "$dir/plain.png") sharp=$(energy "$dir/sharp.png")
awk -v p="$plain" -v s="$sharp" 'BEGIN { exit !(s > 1.1 * p) }' || fail "the sharpened edges ($sharp) are no stronger than the plain quad's ($plain)"
;;
quads)
# Screen quads of a script's own frame over a black clear: a red rectangle of QuadBlendColor at
# its place; a texture whose texels all have alpha 0.05 left out by the alpha test of "Quad" and
# drawn by "QuadNA"; a gradient from the first colour register at the top to the second at the
# bottom. Depth and stencil copied from a secondary surface (a near depth strip, a stencil strip)
# to another and from it to the screen's lower half: a farther white quad over the depth strip is
# hidden there only, a yellow quad drawn where the stencil holds 1 shows there only; the copies
# from a surface that is none (the screen, one below the first) and to one that is none leave the
# upper half as it was.
convert -size 4x4 xc:white "PNG32:$dir/white.png"
convert -size 4x4 "xc:rgba(255,255,255,0.05)" "PNG32:$dir/faint.png"
cat >"$dir/quads.kss" <<'SCRIPT'
char buf[4096];
void OPEN()
{
	loadImage(0, "white.png");
	copyImage(0, "buf");
	initTexture(40, "buf", 4, 4);
	loadImage(1, "faint.png");
	copyImage(1, "buf");
	initTexture(41, "buf", 4, 4);
}
void LOOP()
{
	renderBEGIN();
	clearRenderRGBA(0.0, 0.0, 0.0, 1.0);
	setRender(50041);
	clearRenderRGBA(0.0, 0.0, 0.0, 1.0);
	clearStencil();
	QuadZ(40, 260, 0, 0.8, 1.0, 20, 1024, 0.0, 0.0, 1.0, 1.0);
	setStencil(1001);
	QuadBlendColor(40, 280, 0, 20, 1024, 0.0, 0.0, 0.0, 1.0);
	setStencil(258);
	setRender(13);
	clearStencil();
	QuadZBUFFER(12345, 0, 0, 320, 200, 50041, 0, 0, 320, 200);
	quadZBUFFER(0, 0, 0, 320, 200, 50041, 0, 0, 320, 200);
	QuadZBUFFER(50062, 0, 0, 320, 200, 50041, 0, 0, 320, 200);
	QuadZBUFFER(13, 0, 0, 320, 200, 13, 0, 0, 320, 200);
	QuadZBUFFER(13, 0, 0, 320, 200, 50037, 0, 0, 320, 200);
	QuadZBUFFER(50042, 0, 0, 320, 100, 50041, 0, 0, 320, 100);
	QuadZBUFFER(13, 0, 0, 320, 100, 50042, 0, 0, 320, 100);
	QuadZ(40, 260, 0, 0.5, 1.0, 20, 200, 0.0, 0.0, 1.0, 1.0);
	setStencil(2001);
	QuadBlendColor(40, 280, 0, 20, 200, 1.0, 1.0, 0.0, 1.0);
	setStencil(258);
	QuadBlendColor(40, 40, 30, 100, 50, 1.0, 0.0, 0.0, 1.0);
	Quad(41, 200, 30, 50, 50, 0.0, 0.0, 1.0, 1.0);
	QuadNA(41, 200, 120, 50, 50, 0.0, 0.0, 1.0, 1.0);
	setColorQuad(0.0, 0.0, 1.0);
	setColorQuad2(0.0, 1.0, 0.0);
	quadGradient(40, 40, 100, 100, 80, 0.0, 0.0, 1.0, 1.0, 0);
	setColorQuad(1.0, 1.0, 1.0);
	renderEND();
}
void CLOSE()
{
	freeTexture(40);
	freeTexture(41);
}
SCRIPT
play "$dir/scene.zor" --script "$dir/quads.kss" --frames 2 --shot "$dir/quads.png" --size 320x200
expect 0 "compiled yes
variables 1 structures 0 functions 3
frames 2
size 320 200
restored yes"
# Each channel within 4 of the colour wanted (the gradient's rows lie between its two colours).
for check in "90 55 255,0,0" "30 55 0,0,0" "150 55 0,0,0" "225 55 0,0,0" "225 145 255,255,255" "90 100 0,0,255" \
             "90 179 0,255,0" "10 190 0,0,0" "270 50 255,255,255" "270 150 0,0,0" "290 50 0,0,0" "290 150 255,255,0" \
             "310 150 0,0,0"; do
  read -r x y want <<<"$check"
  got=$(pixel "$dir/quads.png" "$x" "$y")
  IFS=, read -r gr gg gb <<<"$got"
  IFS=, read -r wr wg wb <<<"$want"
  for d in $((gr - wr)) $((gg - wg)) $((gb - wb)); do
    [ "${d#-}" -le 4 ] || fail "the quads' pixel ($x, $y) is $got, not $want"
  done
done
;;
scenes)
# Scenes a script draws: the cube-and-sphere scene loaded as secondary scene 5 of an empty scene
# and drawn by secondarySceneDraw from LOOP (outside and inside the script's own frame) and from
# a post-render callback (which the rendered mode runs), and the scene itself drawn by
# renderDrawScene(1) in the script's own frame in the editor's view mode. The camera at
# (0, -12, -20) looking at the origin puts the sphere in the frame's middle: there its grey
# (red, green and blue within 4 of each other), where the environment's brown (red 20 and more
# over blue) shows when nothing is drawn; the play leaves the scene as it was.
cp "$dir/scene.zor" "$dir/cs.zor"
play - --script "$dir/idle.kss" --frames 0 --save "$dir/empty.zor"
[ "$status" = 0 ] || fail "no empty scene: $out"
camera='	setCamera(0.0, -12.0, -20.0);
	setTarget(0.0, 0.0, 0.0);'
drawn() {
  local name=$1 scene=$2 open=$3 loop=$4 r g b
  printf 'void post()\n{\n\tsecondarySceneDraw(5);\n}\nvoid OPEN()\n{\n%s\n}\nvoid LOOP()\n{\n%s\n}\nvoid CLOSE()\n{\n}\n' \
    "$open" "$loop" >"$dir/$name.kss"
  play "$dir/$scene" --script "$dir/$name.kss" --frames 3 --shot "$dir/$name.png" --size 640x400
  [ "$status" = 0 ] || [[ $open == *ToggleSuperRendu* && $out == *$'\nrestored no' ]] || fail "$name: status $status, $out"
  [[ $out == *$'\nrestored '* ]] || fail "$name: $out"
  IFS=, read -r r g b <<<"$(pixel "$dir/$name.png" 320 200)"
  [ $((r - b)) -le 4 ] && [ $((b - r)) -le 4 ] && [ $((r - g)) -le 4 ] && [ $((g - r)) -le 4 ] ||
    fail "$name: the frame's middle is $r,$g,$b, not the sphere"
}
load='	secondarySceneLoad(5, "cs.zor");'
drawn loop empty.zor "$load" "$camera
	secondarySceneDraw(5);"
drawn frame empty.zor "$load" "	renderBEGIN();
$camera
	secondarySceneDraw(5);
	renderEND();"
drawn callback empty.zor "$load
	setPostRenderFunction(\"post\");
	ToggleSuperRendu(1);" "$camera"
drawn own scene.zor '' "	renderBEGIN();
$camera
	renderDrawScene(1);
	renderEND();"
[[ $out == *$'\nrestored yes' ]] || fail "renderDrawScene in the view mode: $out"
# Without the draw the middle is the environment's.
printf 'void OPEN()\n{\n}\nvoid LOOP()\n{\n%s\n}\nvoid CLOSE()\n{\n}\n' "$camera" >"$dir/none.kss"
play "$dir/empty.zor" --script "$dir/none.kss" --frames 3 --shot "$dir/none.png" --size 640x400
IFS=, read -r r _ b <<<"$(pixel "$dir/none.png" 320 200)"
[ $((r - b)) -ge 20 ] || fail "the environment's middle is $r,?,$b"
;;
*) fail "no group '$group'" ;;
esac
echo "$what $group: passed"
