#!/usr/bin/env bash
# The scripts' fonts, 2D text and windowing drawn by `kestomar script play`: the last frame written
# with --shot and its pixels read with ImageMagick. A string in a script font made from DejaVu
# Sans of the fonts folder spans its measured length; the formatted text fills its format; a
# dialog's button, check box, slider and list box are drawn at their rectangles under the menu bar.
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
what="script ui"
# shellcheck source=play_common.sh
source "$(dirname "$0")/play_common.sh"

# shellcheck source=channel_count.sh
source "$(dirname "$0")/channel_count.sh"
# The box WxH+X+Y of the pixels of a crop that pass the tests of single channels.
box() { channel_count "$1" "$2" "$3" '%@'; }
# The number of pixels of a crop that pass an fx test.
count() { convert "$1" -crop "$2" +repage -fx "$3" -format '%[fx:int(mean*w*h+0.5)]' info:; }

cat >"$dir/text.kss" <<'SCRIPT'
float w;
char text[256];
void OPEN()
{
	createFont(0, "DejaVuSans.ttf", 255, 255, 0, 0, 0, 0, 32, 0, 0, 0);
	setFont(0);
	w = lenString("Kestomar", 1.0);
	sprintf(text, "length %.0f blank %.0f", w, drawCar(0, 0, 32, 1.0, 1, 1, 1));
	debug(text);
	createFont(1, "DejaVuSans.ttf", 255, 255, 255, 0, 0, 0, 100, 0, 0, 0);
	createFont(2, "DejaVuSans.ttf", 255, 255, 255, 0, 0, 0, 64, 0, 0, 0);
	setFont(1);
	w = heightFont(1.0);
	sprintf(text, "size 100 blank %.0f", drawCar(0, 0, 32, 2.0, 1, 1, 1) / 2);
	debug(text);
	setFont(2);
	sprintf(text, "heights %.0f %.0f", w, heightFont(1.0));
	debug(text);
	setFont(0);
	resetTextParam();
	setiTextParam(7);
	setfTextParam(0.5);
	setsTextParam("ok");
}
void LOOP()
{
	drawString(100, 100, "Kestomar", 1.0, 1, 1, 0);
	drawString(100, 200, "Kestomar", 1.0, 1.5, 0.5, 2);
	drawTextParam("%d-%f-%s%%", 0.1, 0.7, 1, 1, 1, 0.5);
}
void CLOSE()
{
}
SCRIPT
play - --script "$dir/text.kss" --frames 2 --shot "$dir/text.png" --size 640x400
expect 0 "compiled yes
variables 2 structures 0 functions 3
0: length 153 blank 16
1: size 100 blank 50
2: heights 95 95
frames 2
size 640 400
restored yes"
t="$dir/text.png"
# Size 100 renders at 64 (the heights of both fonts agree) with the blank of size 100.
# The lit pixels of the yellow string: from x = 100, as wide as its length less the letter
# spacing (size / 10 = 3) that follows the last glyph, within one pixel.
IFS='x+' read -r w _ x _ <<< "$(box "$t" 300x60+90+95 'r>0.7&&g>0.7&&b<0.4')"
[ $((90 + x)) -ge 99 ] && [ $((90 + x)) -le 101 ] || fail "the string starts at $((90 + x))"
[ "$w" -ge 149 ] && [ "$w" -le 151 ] || fail "the string's lit pixels span $w, its length less the spacing is 150"
# Drawn additively with (0.5, 0, 1) of a yellow glyph: red added to the sky, nothing yellow.
[ "$(count "$t" 300x60+90+195 'r>0.7&&g>0.7&&b<0.4')" = 0 ] || fail "the additive string is yellow"
IFS='x+' read -r aw _ _ _ <<< "$(box "$t" 300x60+90+195 'r>0.6&&b>0.6&&g<0.6')"
[ "$aw" -ge 140 ] || fail "the additive string's pink pixels span $aw"
cat >"$dir/dialog.kss" <<'SCRIPT'
int dlg;
int bar;
int menu;
int list;
char text[256];
void pressed()
{
	debug("pressed");
}
void OPEN()
{
	initWindowing(-1, 1.0, "DejaVuSans.ttf");
	colorWindowing(3, 0, 1, 0);
	menu = newMenu();
	menuAppend(menu, 11, "Open", 1);
	menuAppend(menu, 12, "Quit", 1);
	bar = newMenuBar();
	menuBarAppendSubMenu(bar, menu, "File");
	menuBarAppend(bar, 20, "Help");
	dlg = newDialog("Settings", 100, 80, 300, 260);
	newButton(dlg, 1, "Apply", 20, 30, 120, 24);
	newCheckBox(dlg, 2, "Shadows", 20, 70, 120, 20);
	newSlider(dlg, 3, 40, 0, 100, 20, 110, 200, 20);
	list = newListBox(dlg, 4, 0, 20, 150, 200, 80);
	setListItem(dlg, list, "first");
	setListItem(dlg, list, "second");
	setEvent(dlg, 1, "pressed");
	sprintf(text, "dialog %d bar %d menu %d list %d", dlg, bar, menu, list);
	debug(text);
}
void LOOP()
{
	drawAndManageWindowing();
}
void CLOSE()
{
}
SCRIPT
play - --script "$dir/dialog.kss" --frames 2 --shot "$dir/dialog.png" --size 640x400
expect 0 "compiled yes
variables 5 structures 0 functions 4
0: dialog 0 bar 0 menu 0 list 3
frames 2
size 640 400
restored yes"
d="$dir/dialog.png"
# The button's green fill lies inside its rectangle (x 120 to 240 on screen) and nowhere left of
# the dialog; the slider's green knob at 40 % of its track (x 120 to 320).
# (The window's own bar above the view, green too, is left out.)
green='g>0.3&&r<0.2&&b<0.2'
IFS='x+' read -r bw bh bx by <<< "$(box "$d" 640x370+0+30 "$green")"
[ "$bx" -ge 118 ] && [ $((bx + bw)) -le 322 ] || fail "green outside the controls: $bw wide from $bx"
[ "$bh" -gt 60 ] || fail "the button and the slider's knob are not both green ($bh rows from $((30 + by)))"
IFS=, read -r _ kg _ <<< "$(pixel "$d" 200 265)"
[ "$kg" -gt 100 ] || fail "no knob at 40 % of the slider: green $kg"

# A 3D text added to the scene, drawn lit: grey faces dark and bright.
cat >"$dir/text3d.kss" <<'SCRIPT'
int n;
char text[256];
void OPEN()
{
	int f;
	f = setFont3DText("DejaVuSans.ttf");
	n = gen3DTextToAdded("Kestomar", 0, 0, 1, 100, 100, 500, 2, 2.0);
	sprintf(text, "font %d added %d again %d", f, n, setFont3DText("DejaVuSans.ttf"));
	debug(text);
}
void LOOP()
{
}
void CLOSE()
{
}
SCRIPT
play - --script "$dir/text3d.kss" --frames 2 --shot "$dir/text3d.png" --size 640x400
# (An object a script adds stays in the scene after the stop: restored no.)
expect 1 "compiled yes
variables 2 structures 0 functions 3
0: font 1 added 0 again 0
frames 2
size 640 400
restored no"
g="$dir/text3d.png"
dark=$(count "$g" 300x100+200+150 'saturation<0.12&&lightness>0.15&&lightness<0.45')
bright=$(count "$g" 300x100+200+150 'saturation<0.12&&lightness>0.6&&lightness<0.95')
[ "$dark" -gt 300 ] && [ "$bright" -gt 100 ] || fail "the 3D text is not drawn lit: $dark dark and $bright bright pixels"
echo "$what: passed"
