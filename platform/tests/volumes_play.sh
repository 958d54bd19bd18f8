#!/usr/bin/env bash
# The scripts' voxel volumes and metaballs through `kestomar script play`: a ball of voxels drawn
# with the scene's bump environment-map effect, the same ball with a script shader of one colour,
# and two metaballs, each the last frame written with --shot and judged by its pixels (ImageMagick);
# then libcgal-demo's elephant and fandisk, written as ERL files by `kestomar model convert`,
# loaded by volumLoad and uploaded as added objects whose bounds are the meshes' within two of the
# files' voxels. The third argument picks the shots or one of the meshes, each its own CTest test so
# that they run side by side.
set -uo pipefail
kestomar=$1 dir=$2 group=$3
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
what="volumes play"
# shellcheck source=play_common.sh
source "$(dirname "$0")/play_common.sh"

# The scenes are played from a folder of their own, which holds the shader file and the ERL files.
printf 'void OPEN()\n{\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n' >"$dir/idle.kss"
play - --script "$dir/idle.kss" --frames 0 --save "$dir/empty.zor"
[ -s "$dir/empty.zor" ] || fail "no empty scene was saved"
case "$group" in
shots)
printf '[DEFINES]\n\tMATRIX WORLD;\n\tMATRIX VIEWPROJ;\n\tPSVECTOR COL;\n[TECHNIQUE]\n\tModel3\n[PASS0]\n\t[POSITION]\n\t\ttmp = iPos *4 WORLD;\n\t\toPos = tmp *4 VIEWPROJ;\n\t[SHADER]\n\t\tOut = COL;\n[END]\n' >"$dir/col.fx"

# $1 the script's name, $2 what OPEN makes beside the camera, $3 the LOOP's draw.
drawing() {
  cat >"$dir/$1.kss" <<SCRIPT
vector c;
char text[64];
int r;
void OPEN()
{
$2
	cameraPosition(0.0, 0.0, 20.0, 0.0);
}
void LOOP()
{
	r = $3;
}
void CLOSE()
{
	sprintf(text, "draw %d", r);
	debug(text);
}
SCRIPT
}
# A ball of radius 10 voxels in the middle of a volume of 32 over a box of side 8, smoothed and
# polygonised: 2.5 units across the view's middle.
ball='	volumInit();
	volumNew(0, 32);
	volumSetMin(0, -4.0, -4.0, -4.0);
	volumSetMax(0, 4.0, 4.0, 4.0);
	c.x = 16.0; c.y = 16.0; c.z = 16.0;
	volumSphere(0, c, 10, 255);
	volumSmooth(0);
	volumInterpol(0, 0, 0, 1.0, 0);'
drawing volume "$ball" "volumDraw(0)"
drawing shader "$ball
	createShaderNormal(3, \"col.fx\");
	setVectorXYZ(3, \"COL\", 1.0, 0.0, 0.0);" "volumDrawShader(0, 3)"
drawing metaballs '	metaballReset(0.0, 0.0, 0.0, 50.0);
	metaballAdd(-1.0, 0.0, 0.0, 1.0);
	metaballAdd(0.6, 0.0, 0.0, 1.0);
	metaballCalculate(1.0, 1.0, 0);' "metaballDraw(0)"
for shot in volume shader metaballs; do
  play "$dir/empty.zor" --script "$dir/$shot.kss" --frames 2 --shot "$dir/$shot.png" --size 640x400
  expect 0 "compiled yes
variables 3 structures 0 functions 3
0: draw 0
frames 2
size 640 400
restored yes"
done
# The sky is well bluer than red (blue 70 above it or more); the ball's side away from its light
# takes the blue-grey of the ambient (blue some 10 above red).
sky() { IFS=, read -r r _ b <<<"$(pixel "$1" "$2" "$3")"; [ "$b" -gt $((r + 30)) ]; }
# The view (left of the panel column) is centred on (320, 200); the ball's disc reaches 50 pixels
# from it. The effect lights it from one side: dark on the left, yellow on the right.
for at in "320 200" "300 180" "360 200" "320 155"; do
  # shellcheck disable=SC2086
  ! sky "$dir/volume.png" $at || fail "the drawn ball does not cover $at: $(pixel "$dir/volume.png" $at)"
  # shellcheck disable=SC2086
  [ "$(pixel "$dir/shader.png" $at)" = "255,0,0" ] || fail "the shader's ball is not red at $at: $(pixel "$dir/shader.png" $at)"
done
IFS=, read -r r g b <<<"$(pixel "$dir/volume.png" 360 200)"
# Yellow: red and green high, blue well below them (the flat bump map lights it to a pale yellow).
[ "$r" -gt 150 ] && [ "$g" -gt 120 ] && [ "$b" -lt $((g - 60)) ] || fail "the lit side of the ball is $r,$g,$b, not yellow"
for shot in volume shader metaballs; do
  sky "$dir/$shot.png" 320 140 || fail "$shot: the sky is not above the middle: $(pixel "$dir/$shot.png" 320 140)"
  sky "$dir/$shot.png" 20 380 || fail "$shot: the sky is not in the corner: $(pixel "$dir/$shot.png" 20 380)"
done
# The two metaballs join into one white blob about the middle, narrower than the ball.
for at in "305 200" "335 196"; do
  # shellcheck disable=SC2086
  [ "$(pixel "$dir/metaballs.png" $at)" = "255,255,255" ] || fail "the metaballs do not cover $at: $(pixel "$dir/metaballs.png" $at)"
done
sky "$dir/metaballs.png" 320 180 || fail "the metaballs reach 20 pixels above the middle"
;;
elephant | fandisk)
# Real meshes: the ERL files of the model converter (96 rays a side over the box grown by a tenth
# each way) loaded and polygonised at the level 64, the middle of the smoothing's rise (the
# default 15 lies a voxel and a half outside the solid).
mesh=$group
tar -xzf /usr/share/doc/libcgal-dev/data.tar.gz --occurrence -C "$dir" "data/meshes/$mesh.off" || fail "no $mesh in the libcgal-demo archive"
"$kestomar" model convert "$dir/data/meshes/$mesh.off" "$dir/$mesh.erl" >/dev/null 2>&1 || fail "$mesh did not convert to ERL"
cat >"$dir/$mesh.kss" <<SCRIPT
vector mn, mx;
matrix m;
char text[160];
int n;
void OPEN()
{
	volumEqui(64);
	if (volumLoad(0, "$mesh.erl") == 0) debug("loaded");
	volumInterpol(0, 0, 0, 1.0, 0);
	n = volumUploadAdded(0, 0);
}
void LOOP()
{
	getAddedBounds(n, mn, mx);
	getAddedMatrix(n, m);
	sprintf(text, "%.5f %.5f %.5f %.5f %.5f %.5f", mn.x + m.a41, mn.y + m.a42, mn.z + m.a43, mx.x + m.a41, mx.y + m.a42, mx.z + m.a43);
	debug(text);
}
void CLOSE()
{
}
SCRIPT
# The uploaded object stays in the played scene: it is not the saved one (status 1).
play "$dir/empty.zor" --script "$dir/$mesh.kss" --frames 1
[ "$status" = 1 ] && grep -q "^restored no$" <<<"$out" || { cat "$dir/stderr"; fail "$mesh: exit status $status: $out"; }
bounds=$(sed -n 's/^1: //p' <<<"$out")
grep -q "^0: loaded$" <<<"$out" && [ -n "$bounds" ] || fail "$mesh: printed $out"
verdict=$(python3 - "$dir/data/meshes/$mesh.off" "$dir/$mesh.erl" "$bounds" <<'PY'
import struct, sys
words = open(sys.argv[1]).read().split()
n = int(words[1])
points = [tuple(map(float, words[4 + 3 * k:7 + 3 * k])) for k in range(n)]
header = open(sys.argv[2], 'rb').read(41)
rays = struct.unpack_from('<i', header, 13)[0]
lo, hi = struct.unpack_from('<3f', header, 17), struct.unpack_from('<3f', header, 29)
got = list(map(float, sys.argv[3].split()))
bad = []
for a in range(3):
    voxel = (hi[a] - lo[a]) / (rays - 1)
    want = (min(p[a] for p in points), max(p[a] for p in points))
    for side in range(2):
        off = abs(got[3 * side + a] - want[side]) / voxel
        if off > 2:
            bad.append('axis %d %s: %.5f for %.5f, %.2f voxels' % (a, ('low', 'high')[side], got[3 * side + a], want[side], off))
print('; '.join(bad) if bad else 'ok')
PY
)
[ "$verdict" = ok ] || fail "$mesh: $verdict"
;;
*) fail "no group $group" ;;
esac
echo "volumes play: $group ok"
