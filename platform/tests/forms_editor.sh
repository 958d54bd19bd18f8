#!/usr/bin/env bash
# The form editor of scripts headless through `kestomar macro run`: the scene's script (made by
# `script play --save`) opens the editor on F5's play, the macro's clicks draw a closed triangle
# (three clicks and one near the first point) and a second form whose click near its first point
# is a third point (two points do not close), ended open; a press on the canvas drags the nearest
# form under the pointer; with the lengths edited, a click picks a point whose Up and Down presses
# grow it to 5 and bring it to 0. The shots show the grid, the markers at the clicked pixels, the
# segments in the selected, old and other colours and the normals; the drawing options take them
# away. formsBackup at the stop writes forms.dat in the user data folder, read back field by field.
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
what="forms editor"
# shellcheck source=play_common.sh
source "$(dirname "$0")/play_common.sh"

# Keys the script reads: s a new form, e end it open, n edit the lengths, o the drawing options off.
cat >"$dir/editor.kss" <<'SCRIPT'
vector v;
char text[128];
void OPEN()
{
	formsSetView(0.0, 0.0, 12.0);
	formStartEdit();
}
void LOOP()
{
	if (keyboardGet(115)) formStartEdit();
	if (keyboardGet(101)) formEndEdit();
	if (keyboardGet(110)) formToggleEditNormals(1);
	if (keyboardGet(111))
	{
		formsDrawNormals(0);
		formsDrawPoints(0);
		formsDrawCrosses(0);
	}
	formShaperEdit();
	formDrawGrid();
	formsDraw(0);
	formsDraw(1);
}
void CLOSE()
{
	formGetCoo(v);
	sprintf(text, "selected %d of group %d, point %d, at %.3f %.3f", formSelectedNB(0, 0.0, 0.0), formSelectedNum(), formGetVertex(), v.x, v.y);
	debug(text);
	formsBackup();
}
SCRIPT
play - --script "$dir/editor.kss" --frames 0 --save "$dir/editor.zor"
[ "$status" = 0 ] || { cat "$dir/stderr"; fail "script play made no scene: $out"; }
rm -f "$dir/xdg/QVX/Kestomar/forms.dat"  # the play's own stop backed up its empty form

{
  # The triangle: its markers at (200, 150), (400, 150) and (300, 300) of the 640 x 400 view.
  printf '@keys f5\n@frame 2\n@click 200 150\n@click 400 150\n@click 300 300\n@click 201 151\n@frame 1\n'
  # The second form: two points, then a click near the first is a third; ended open.
  printf '@keys s\n@frame 1\n@click 100 300\n@click 150 350\n@click 101 301\n@keys e\n@frame 1\n'
  printf '@shot %s\n' "$dir/drawn.png"
  # A press at the triangle's third corner, moved by (50, 25) pixels: the triangle follows.
  printf '@mouse 300 300\n@button down\n@frame 1\n@mouse 350 325\n@frame 1\n@button up\n@frame 1\n'
  # Its second point picked with the lengths edited, 60 presses of Up, 60 of Down, 25 of Up.
  printf '@keys n\n@frame 1\n@click 450 175\n'
  for i in $(seq 60); do printf '@keys up\n@frame 1\n'; done
  printf '@shot %s\n' "$dir/long.png"
  for i in $(seq 60); do printf '@keys down\n@frame 1\n'; done
  for i in $(seq 25); do printf '@keys up\n@frame 1\n'; done
  printf '@shot %s\n@keys o\n@frame 1\n@shot %s\n@keys f5\n@frame 2\n' "$dir/edited.png" "$dir/plain.png"
} >"$dir/editor.mac"
out=$("$kestomar" macro run "$dir/editor.zor" "$dir/editor.mac" --shot "$dir/end.png" --size 640x400 2>"$dir/stderr")
status=$?
[ "$status" = 0 ] || { cat "$dir/stderr"; fail "macro run: $out"; }
grep -qx "0: selected 3 of group 0, point 1, at 2.344 1.172" <<<"$out" || fail "the stop printed: $out"

# forms.dat: the image name, two groups of one form each; the triangle closed (tag 0) at the
# dragged offset, its second length 2.5, the others 1; the second form open (tag 1), lengths 1.
# A pixel of the 640 x 400 view is 0.046875 of the plane (the grid's 1.5 are 32 pixels); the
# view's centre (320, 200) is the plane's origin, y down.
data=$(python3 - "$dir/xdg/QVX/Kestomar/forms.dat" <<'PY'
import struct, sys
b = open(sys.argv[1], 'rb').read()
at = 1024
def take(fmt):
    global at
    v = struct.unpack_from(fmt, b, at)
    at += struct.calcsize(fmt)
    return v
groups, = take('<i')
out = ['groups %d' % groups]
for g in range(groups):
    forms, = take('<i')
    for f in range(forms):
        tag, nb, _ = take('<3i')
        px, py, _ = take('<2fi')
        pts = take('<%df' % (2 * nb))
        lens = take('<%df' % nb)
        out.append('tag %d nb %d pos %.3f %.3f lengths %s' % (tag, nb, px, py, ' '.join('%.2f' % l for l in lens)))
        out.append('  ' + ' '.join('%.3f' % p for p in pts))
out.append('end %d of %d' % (at, len(b)))
print('\n'.join(out))
PY
)
want="groups 2
tag 0 nb 3 pos 2.344 1.172 lengths 1.00 2.50 1.00
  -5.625 -2.344 3.750 -2.344 -0.938 4.688
tag 1 nb 3 pos 0.000 0.000 lengths 1.00 1.00 1.00
  -10.313 4.688 -7.969 7.031 -10.266 4.734
end 1156 of 1156"
[ "$data" = "$want" ] || fail "forms.dat holds
$data
instead of
$want"

# The shots, each converted once to PPM and judged by counts of the pixels of a box that pass a
# colour test. The drawn shot: the grid lines (0.2 grey) 1.5 apart through the origin; a marker's
# outline about each clicked pixel (black on the triangle, the old form; red on the selected
# form's first point, blue on its others); the old form's sides in magenta, the selected one's in
# white; the triangle's normals in green out of its sides (above the top side). Long: the second
# point's length 5, from the middle (400, 250) of its side, moved by (50, 25), from (450, 175) to
# (350, 325): its outward normal along (3, 2) / sqrt(13), 5 units (107 pixels) end about (489,
# 309); edited: after the presses down and up, 2.5 units end about (444, 280). Plain: the options
# off, no marker and no normal anywhere; the segments and the grid stay.
for shot in drawn long edited plain; do convert "$dir/$shot.png" "$dir/$shot.ppm" || fail "no $shot shot"; done
verdict=$(python3 - "$dir" <<'PY'
import sys
folder = sys.argv[1]
def load(name):
    data = open('%s/%s.ppm' % (folder, name), 'rb').read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace(): at += 1
        start = at
        while not data[at:at + 1].isspace(): at += 1
        fields.append(data[start:at])
    w, h = int(fields[1]), int(fields[2])
    return w, h, data[at + 1:]
shots = {n: load(n) for n in ('drawn', 'long', 'edited', 'plain')}
tests = {
    'grey': lambda r, g, b: (r, g, b) == (51, 51, 51),
    'black': lambda r, g, b: r < 13 and g < 13 and b < 13,
    'red': lambda r, g, b: r > 230 and g < 26 and b < 26,
    'blue': lambda r, g, b: r < 26 and g < 26 and b > 230,
    'green': lambda r, g, b: r < 26 and b < 26 and 100 < g < 154,
    'magenta': lambda r, g, b: r > 230 and g < 26 and b > 230,
    'white': lambda r, g, b: r > 242 and g > 242 and b > 242,
}
def count(shot, x, y, w, h, colour):
    W, H, px = shots[shot]
    n = 0
    for j in range(y, min(y + h, H)):
        for i in range(x, min(x + w, W)):
            k = 3 * (j * W + i)
            n += tests[colour](px[k], px[k + 1], px[k + 2])
    return n
checks = [
    # shot, box, colour, at least, at most, what
    ('drawn', (10, 200, 1, 1), 'grey', 1, 1, 'a grid line through (10, 200)'),
    ('drawn', (10, 168, 1, 1), 'grey', 1, 1, 'a grid line through (10, 168)'),
    ('drawn', (319, 10, 1, 1), 'grey', 1, 1, 'a grid line through (319, 10)'),
    ('drawn', (287, 10, 1, 1), 'grey', 1, 1, 'a grid line through (287, 10)'),
    ('drawn', (197, 147, 7, 7), 'black', 5, 49, 'a black marker about (200, 150)'),
    ('drawn', (397, 147, 7, 7), 'black', 5, 49, 'a black marker about (400, 150)'),
    ('drawn', (297, 297, 7, 7), 'black', 5, 49, 'a black marker about (300, 300)'),
    ('drawn', (97, 297, 7, 7), 'red', 5, 49, 'a red marker about (100, 300)'),
    ('drawn', (147, 347, 7, 7), 'blue', 5, 49, 'a blue marker about (150, 350)'),
    ('drawn', (299, 149, 3, 3), 'magenta', 1, 9, "the old form's side in magenta"),
    ('drawn', (124, 324, 3, 3), 'white', 1, 9, "the selected form's side in white"),
    ('drawn', (297, 130, 5, 14), 'green', 5, 70, "a normal above the triangle's top side"),
    ('long', (482, 303, 8, 8), 'green', 1, 64, 'the long normal at its length'),
    ('long', (493, 313, 12, 12), 'green', 0, 0, 'the long normal not past its length'),
    ('edited', (482, 303, 8, 8), 'green', 0, 0, 'the normal no longer of length 5'),
    ('edited', (438, 274, 8, 8), 'green', 1, 64, 'the normal of length 2.5 at its end'),
    ('edited', (450, 283, 8, 8), 'green', 0, 0, 'the normal of length 2.5 not past its end'),
    ('plain', (0, 0, 640, 400), 'green', 0, 0, 'no normal with the normals off'),
    ('plain', (0, 0, 640, 400), 'red', 0, 0, 'no red marker with the points off'),
    ('plain', (247, 172, 7, 7), 'black', 0, 0, 'no black marker with the points off'),
    ('plain', (349, 174, 3, 3), 'white', 1, 9, "the selected form's side"),
    ('plain', (10, 200, 1, 1), 'grey', 1, 1, 'the grid'),
]
for shot, box, colour, lo, hi, what in checks:
    n = count(shot, *box, colour)
    if not lo <= n <= hi:
        print('%s: not %s (%d %s pixels in %s)' % (shot, what, n, colour, box))
PY
)
[ -z "$verdict" ] || fail "$verdict"
echo "$what: ok"
