#!/usr/bin/env bash
# The brush scripts' picking through `kestomar script play`, on the render device's view of the
# play: an added sphere of radius 2 in the middle of the view, picked at screen fractions with
# brushCalc2D (a miss in the corner records nothing; the middle hits the sphere's near side on the
# line from the camera to its target; a little lower, another face lower down), brushed there with brushApply2D (the surface comes nearer the camera), and the
# pointer's three blue lines through the brushed point, seen in the frame written with --shot.
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
what="brush play"
# shellcheck source=play_common.sh
source "$(dirname "$0")/play_common.sh"

cat >"$dir/brush.kss" <<'SCRIPT'
vector p, q, cam, t, u, w;
char text[128];
int n, frame, face, yes;
float d, e;
void onsphere(vector v)
{
	d = sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
	yes = 0;
	if (d > 1.95)
	{
		if (d < 2.05) yes = 1;
	}
	sprintf(text, "on the sphere %d", yes);
	debug(text);
}
void OPEN()
{
	n = newSphere(2.0, 16);
	cameraPosition(0.0, 0.0, 20.0, 0.0);
	brushSet(n);
	brushSetForce(0.5);
	frame = 0;
}
void LOOP()
{
	frame = frame + 1;
	if (frame == 2)
	{
		getCameraBasic(cam);
		getTargetBasic(t);
		sprintf(text, "corner %d face %d", brushCalc2D(0.02, 0.02), brushGetFace());
		debug(text);
		sprintf(text, "middle %d", brushCalc2D(0.5, 0.5));
		debug(text);
		face = brushGetFace();
		brushGetPointer(p);
		onsphere(p);
		d = (p.x - cam.x) * (p.x - cam.x) + (p.y - cam.y) * (p.y - cam.y) + (p.z - cam.z) * (p.z - cam.z);
		yes = 0;
		if (d < cam.x * cam.x + cam.y * cam.y + cam.z * cam.z) yes = 1;
		sprintf(text, "near side %d", yes);
		debug(text);
		// The middle of the view is on the line from the camera to its target.
		u.x = p.x - cam.x; u.y = p.y - cam.y; u.z = p.z - cam.z;
		w.x = t.x - cam.x; w.y = t.y - cam.y; w.z = t.z - cam.z;
		e = (u.y * w.z - u.z * w.y) * (u.y * w.z - u.z * w.y) + (u.z * w.x - u.x * w.z) * (u.z * w.x - u.x * w.z) + (u.x * w.y - u.y * w.x) * (u.x * w.y - u.y * w.x);
		yes = 0;
		if (e < 0.0001 * d * (w.x * w.x + w.y * w.y + w.z * w.z)) yes = 1;
		sprintf(text, "on the view's axis %d", yes);
		debug(text);
		sprintf(text, "lower %d", brushCalc2D(0.5, 0.45));
		debug(text);
		brushGetPointer(q);
		onsphere(q);
		yes = 0;
		if (brushGetFace() != face)
		{
			if (q.y < p.y) yes = 1;
		}
		sprintf(text, "another face below %d", yes);
		debug(text);
		brushEnablePointer(1);
		sprintf(text, "brushed %d", brushApply2D(0.5, 0.5));
		debug(text);
		brushCalc2D(0.5, 0.5);
		brushGetPointer(q);
		d = (p.x - cam.x) * (p.x - cam.x) + (p.y - cam.y) * (p.y - cam.y) + (p.z - cam.z) * (p.z - cam.z);
		e = (q.x - cam.x) * (q.x - cam.x) + (q.y - cam.y) * (q.y - cam.y) + (q.z - cam.z) * (q.z - cam.z);
		yes = 0;
		if (e < d - 0.1) yes = 1;
		sprintf(text, "nearer %d", yes);
		debug(text);
	}
}
void CLOSE()
{
}
SCRIPT
# The brushed sphere stays in the played scene: it is not the saved one (status 1).
play - --script "$dir/brush.kss" --frames 2 --shot "$dir/brush.png" --size 640x400
expect 1 "compiled yes
variables 13 structures 0 functions 4
0: corner 0 face -1
1: middle 1
2: on the sphere 1
3: near side 1
4: on the view's axis 1
5: lower 1
6: on the sphere 1
7: another face below 1
8: brushed 1
9: nearer 1
frames 2
size 640 400
restored no"
# The view (left of the panel column) is centred on (320, 200), where the brushed point is: the
# pointer's lines, 40 units long, cross there; the one along y runs up and down the view.
blue() { for x in 318 319 320 321; do [ "$(pixel "$dir/brush.png" $x "$1")" = "0,0,255" ] && return 0; done; return 1; }
for y in 60 120 280 380; do
  blue $y || fail "no blue pointer line at row $y about the middle column"
done
IFS=, read -r r _ b <<<"$(pixel "$dir/brush.png" 20 380)"
[ "$b" -gt $((r + 5)) ] || fail "the corner is not the sky"
echo "brush play: ok"
