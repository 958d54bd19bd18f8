#!/usr/bin/env bash
# Editor modules from the command line: a module scene (made by `macro run` and `script play`)
# put in the user data folder's Modules folder, started by `edit --module` for the shot's frame
# and by the `@module` directive of `macro run`: its LOOP draws a green disc, its band slides in
# black with its name in white, the edited scene's own shot shows neither; unknown modules refused;
# the module's script dialog answered by the macro run.
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
fail() { echo "module shot: $*"; exit 1; }
pixel() { convert "$1" -format "%[pixel:p{$2}]" info:; }

printf '@command idm_addcube:\n' >"$dir/make.mac"
"$kestomar" macro run - "$dir/make.mac" "$dir/plain.zor" >/dev/null 2>&1 || fail "macro run made no scene"
cat >"$dir/tool.kss" <<'SCRIPT'
int n;
void OPEN()
{
	n = 0;
}
void LOOP()
{
	n = n + 1;
	drawCircleSolid(20.0, 20.0, 15.0, 0.0, 1.0, 0.0, 1.0);
}
void CLOSE()
{
}
SCRIPT
# The first runs made the user data folder; a scene without a comment is the module "null".
"$kestomar" script play "$dir/plain.zor" --script "$dir/tool.kss" --frames 0 \
  --save "$dir/xdg/QVX/Kestomar/Modules/tool.zor" >/dev/null 2>&1 || fail "script play wrote no module"

out=$("$kestomar" edit "$dir/plain.zor" --module null --shot "$dir/module.png" --size 320x200 2>"$dir/stderr")
[ $? = 0 ] && [ "$out" = "size 320 200" ] || { cat "$dir/stderr"; fail "edit --module: $out"; }
"$kestomar" edit "$dir/plain.zor" --shot "$dir/plain.png" --size 320x200 >/dev/null 2>&1 || fail "edit --shot"
# (The edit shot is of the whole window: the view's pixel (20, 20) is the window's (20, 68), under
# the menu bar and the toolbar.)
[ "$(pixel "$dir/module.png" 20,68)" = "srgb(0,255,0)" ] || fail "no disc of the module: $(pixel "$dir/module.png" 20,68)"
[ "$(pixel "$dir/plain.png" 20,68)" != "srgb(0,255,0)" ] || fail "a disc without the module"

"$kestomar" edit "$dir/plain.zor" --module nothing --shot "$dir/x.png" >/dev/null 2>"$dir/stderr"
[ $? = 1 ] || fail "an unknown module: not exit status 1"
grep -q "no module named 'nothing' in $dir/xdg/QVX/Kestomar/Modules" "$dir/stderr" || fail "no word: $(cat "$dir/stderr")"
[ ! -e "$dir/x.png" ] || fail "a shot for an unknown module"

# The module for the macro runs: its script's dialog, in a window of its own while the module
# plays; the macro's answer clicks its button, whose handler frees the dialog and has LOOP draw
# the disc from then on.
cat >"$dir/dialog.kss" <<'SCRIPT'
int d;
int hit;
void onGo()
{
	hit = 1;
	freeDialog(d);
}
void OPEN()
{
	hit = 0;
	d = newDialog("Tool", 10, 10, 200, 100);
	newButton(d, 10, "Go", 10, 10, 80, 24);
	setEvent(d, 10, "onGo");
}
void LOOP()
{
	drawAndManageWindowing();
	if (hit == 1)
	{
		drawCircleSolid(20.0, 20.0, 15.0, 0.0, 1.0, 0.0, 1.0);
	}
}
void CLOSE()
{
}
SCRIPT
"$kestomar" script play "$dir/plain.zor" --script "$dir/dialog.kss" --frames 0 \
  --save "$dir/xdg/QVX/Kestomar/Modules/tool.zor" >/dev/null 2>&1 || fail "script play wrote no dialog module"

# Forty frames: the band has slid in whole at the bottom of the view (black, the name in white).
printf '@answer #10\n@module null\n@frame 40\n@shot %s\n' "$dir/macro.png" >"$dir/module.mac"
out=$("$kestomar" macro run "$dir/plain.zor" "$dir/module.mac" 2>"$dir/stderr")
[ $? = 0 ] || { cat "$dir/stderr"; fail "macro run @module: $out"; }
grep -q "^shot $dir/macro.png 1280 800\$" <<<"$out" || fail "macro run printed: $out"
[ "$(pixel "$dir/macro.png" 20,20)" = "srgb(0,255,0)" ] || fail "no disc in the macro's shot: the dialog's button ran no handler"
[ "$(pixel "$dir/macro.png" 500,795)" = "srgb(0,0,0)" ] || fail "no black band: $(pixel "$dir/macro.png" 500,795)"
white=$(convert "$dir/macro.png" -crop 100x16+0+783 -fill black +opaque white -format '%[fx:mean*w*h]' info:)
[ "${white%.*}" -gt 10 ] || fail "no name in the band ($white white pixels)"
printf '@module nothing\n' >"$dir/unknown.mac"
out=$("$kestomar" macro run "$dir/plain.zor" "$dir/unknown.mac" 2>/dev/null)
[ $? = 1 ] && grep -q "^line 1: bad directive: @module nothing\$" <<<"$out" || fail "an unknown module in a macro: $out"
echo "module shot: ok"
