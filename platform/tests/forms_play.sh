#!/usr/bin/env bash
# 2D forms and triangles of scripts through the command line: `script run` of a script that
# builds two squares point by point, merges and subtracts them and prints the outlines, and
# triangulates the corners of a square; the groups backed up in forms.dat of the user data
# folder, reset and restored twice (the L comes back as the last group).
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
what="forms play"
# shellcheck source=play_common.sh
source "$(dirname "$0")/play_common.sh"
run() { out=$("$kestomar" script run "$@" 2>"$dir/stderr"); status=$?; }

cat >"$dir/forms.kss" <<'SCRIPT'
char text[256];
vector v, a, b, c;
vector corners[4];
int tris[12];
int g, i, n;

void square(float x0, float y0, float x1, float y1)
{
	g = formNewForms();
	formNewFormFromIndex(g);
	formSetNumberOfPointsFromIndex(g, 0, 4);
	v.x = x0; v.y = y0; formSetPointFromIndex(g, 0, 0, v);
	v.x = x1; v.y = y0; formSetPointFromIndex(g, 0, 1, v);
	v.x = x1; v.y = y1; formSetPointFromIndex(g, 0, 2, v);
	v.x = x0; v.y = y1; formSetPointFromIndex(g, 0, 3, v);
}

void show(char *what)
{
	formSelect(formGetNBForms() - 1, 0);
	n = formSelectedNB(0, 0.0, 0.0);
	sprintf(text, "%s: %d points", what, n);
	debug(text);
	for (i = 0; i < n; i++)
	{
		formSelectedGetPoint(i, v);
		sprintf(text, "  %.2f %.2f", v.x, v.y);
		debug(text);
	}
}

void OPEN()
{
	square(0.0, 0.0, 2.0, 2.0);
	square(-1.0, -1.0, 1.0, 1.0);
	formSelect(0, 0);
	formSelect(1, 0);
	formsMerge();
	show("union");
	formSelect(0, 0);
	formSelect(1, 0);
	formsSubtract();
	show("difference");
	corners[1].x = 1.0;
	corners[2].x = 1.0; corners[2].y = 1.0;
	corners[3].y = 1.0;
	n = delaunayTrianglesFromPoints(4, "corners", "tris");
	sprintf(text, "triangles %d: %d %d %d, %d %d %d", n, tris[0], tris[1], tris[2], tris[3], tris[4], tris[5]);
	debug(text);
	b.x = 2.0; c.y = 2.0;
	sprintf(text, "area %.2f radius %.4f centre %.2f %.2f", areaTriangle(a, b, c), circumCenter(a, b, c, v), v.x, v.y);
	debug(text);
	sprintf(text, "groups %d", formGetNBForms());
	debug(text);
	setFormImageFile("outline.png");
	formsBackup();
	formsReset();
	setFormImageFile("other.png");
	formsRestore();
	formsRestore();
	getFormImageFile(text);
	debug(text);
	formSelect(6, 0);
	show("restored");
}
void LOOP()
{
}
void CLOSE()
{
}
SCRIPT
# `script run` keeps the user data folder in the working folder
cd "$dir" || fail "no scratch folder"
run "$dir/forms.kss"
# The union of the squares from (-1, -1) and (0, 0), side 2, is one counter-clockwise outline
# through the crossings (1, 0) and (0, 1); the first minus the second is the L about (0, 0).
expect 0 "0: union: 8 points
1:   -1.00 -1.00
2:   1.00 -1.00
3:   1.00 0.00
4:   2.00 0.00
5:   2.00 2.00
6:   0.00 2.00
7:   0.00 1.00
8:   -1.00 1.00
9: difference: 6 points
10:   -1.00 -1.00
11:   1.00 -1.00
12:   1.00 0.00
13:   0.00 0.00
14:   0.00 1.00
15:   -1.00 1.00
16: triangles 2: 0 1 2, 0 2 3
17: area 2.00 radius 1.4142 centre 1.00 1.00
18: groups 4
19: outline.png
20: restored: 6 points
21:   -1.00 -1.00
22:   1.00 -1.00
23:   1.00 0.00
24:   0.00 0.00
25:   0.00 1.00
26:   -1.00 1.00"
[ "$(stat -c %s "$dir/forms.dat")" = 1404 ] || fail "forms.dat is not the two groups' 1404 bytes"
[ ! -e "$dir/.forms.dat.part" ] || fail "the temporary file was left"

# Forms into world objects through `script play`: the default circle swept along (0, 0) to
# (10, 0) (two rings of 16, 32 sides, caps of 14 over 16 copies each), the default quad extruded,
# every form extruded into one object, the circle swept along the closed quad (a tube of 4 x 16
# vertices and 2 x 4 x 16 faces), and refused along a path of one distinct point; the scene
# backed up and restored by the script. Then a shot of the forms view.
cat >"$dir/sweep.kss" <<'SCRIPT'
char text[256];
vector v, m, x;
int g;
void report(int n)
{
	selectWorldObject(n);
	worldGetBaseBounds(n, m, x);
	sprintf(text, "object %d: %d vertices %d faces, %.2f %.2f %.2f to %.2f %.2f %.2f", n, getnbVertices(), getnbFaces(), m.x, m.y, m.z, x.x, x.y, x.z);
	debug(text);
}
void OPEN()
{
	backupSceneData();
	formCreateCircle();
	g = formNewForms();
	formNewFormFromIndex(g);
	formSetNumberOfPointsFromIndex(g, 0, 2);
	v.x = 10.0; v.y = 0.0; formSetPointFromIndex(g, 0, 1, v);
	formSetTagFormFromIndex(g, 0, 1);
	formSelect(1, 0);
	formSelect(0, 0);
	report(formsUploadObjectRev());
	formCreateQuad();
	formSelect(2, 0);
	report(formsUploadObjectExtrude());
	report(formsUploadObjectExtrudeAll());
	formSelect(0, 0);
	formSelect(2, 0);
	report(formsUploadObjectRev());
	g = formNewForms();
	formNewFormFromIndex(g);
	formSetNumberOfPointsFromIndex(g, 0, 2);
	formSelect(g, 0);
	formSelect(0, 0);
	sprintf(text, "refused %d", formsUploadObjectRev());
	debug(text);
}
void LOOP()
{
}
void CLOSE()
{
	restoreSceneData();
	cleanSceneData();
}
SCRIPT
play - --script "$dir/sweep.kss" --frames 1
expect 0 "compiled yes
variables 5 structures 0 functions 4
0: object 0: 64 vertices 60 faces, 0.00 -4.00 -4.00 to 10.00 4.00 4.00
1: object 1: 16 vertices 12 faces, -4.00 -1.00 -4.00 to 4.00 1.00 4.00
2: object 2: 84 vertices 76 faces, -4.00 -1.00 -4.00 to 10.00 1.00 4.00
3: object 3: 64 vertices 128 faces, -8.00 -4.00 -8.00 to 8.00 4.00 8.00
4: refused -1
frames 1
restored yes"
# The forms view through `script play --shot`: the grid, the default circle (radius 4, 16 points)
# selected with its red point 0, blue markers and its green normals out of its sides, drawn by a
# LOOP that edits nothing. A plane unit is 21.3 pixels of the 640 x 400 view (the grid's 1.5 are
# 32); the plane's origin at the view's centre (320, 200), y down. (The shot is the window's: the
# panel column covers the view's right part.)
cat >"$dir/view.kss" <<'SCRIPT'
void OPEN()
{
	formCreateCircle();
	formSelect(0, 0);
}
void LOOP()
{
	formsSetView(0.0, 0.0, 12.0);
	formDrawGrid();
	formsDraw(0);
}
void CLOSE()
{
}
SCRIPT
play - --script "$dir/view.kss" --frames 2 --shot "$dir/view.png" --size 640x400
expect 0 "compiled yes
variables 0 structures 0 functions 3
frames 2
size 640 400
restored yes"
convert "$dir/view.png" "$dir/view.ppm" || fail "no view shot"
verdict=$(python3 - "$dir/view.ppm" <<'PY'
import sys
data = open(sys.argv[1], 'rb').read()
fields, at = [], 0
while len(fields) < 4:
    while data[at:at + 1].isspace(): at += 1
    start = at
    while not data[at:at + 1].isspace(): at += 1
    fields.append(data[start:at])
W, H, px = int(fields[1]), int(fields[2]), data[at + 1:]
def count(x, y, w, h, test):
    n = 0
    for j in range(y, y + h):
        for i in range(x, x + w):
            k = 3 * (j * W + i)
            n += test(px[k], px[k + 1], px[k + 2])
    return n
red = lambda r, g, b: r > 230 and g < 26 and b < 26
blue = lambda r, g, b: r < 26 and g < 26 and b > 230
green = lambda r, g, b: r < 26 and b < 26 and 100 < g < 154
grey = lambda r, g, b: (r, g, b) == (51, 51, 51)
scale = 32 / 1.5  # pixels a plane unit: 1.5 units a grid square of 32 pixels
cx, cy = 320, 200
checks = [
    (count(2, cy - 1, 3, 3, grey) > 0, 'a grid line through the centre row'),
    (count(int(cx - 1.5 * scale) - 1, 100, 3, 1, grey) > 0, 'a grid line 1.5 left of the centre'),
    (count(int(cx + 4 * scale) - 4, cy - 4, 9, 9, red) > 4, 'the red marker of point 0 at (4, 0)'),
    (count(cx - 4, int(cy + 4 * scale) - 4, 9, 9, blue) > 4, 'a blue marker at (0, 4)'),
    # the normal of side 4, from (0, 4) to (-1.53, 3.70): from its middle outwards by 1 unit
    (count(int(cx - 0.86 * scale) - 6, int(cy + 4.34 * scale) - 6, 13, 13, green) > 2, 'side 4\'s normal outwards'),
    (count(cx - 40, cy - 40, 80, 80, green) == 0, 'no normal inside the circle'),
]
for ok, what in checks:
    if not ok:
        print('not ' + what)
PY
)
[ -z "$verdict" ] || fail "the view shot: $verdict"
echo "$what: ok"
