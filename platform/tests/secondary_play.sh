#!/usr/bin/env bash
# `kestomar script play` with secondary scenes: a scene script loads two saved scenes on the fly,
# waits until both are loaded, opens and registers them, calls their functions through #class
# (an int method and a float method with an argument), pushes, pops and draws them, closes,
# deletes and frees them; then the failures of a slot outside the table, an empty slot, a missing
# file, a file outside the scene's folder (and the same one granted by --allow-dir), a missing
# method and a method called with the wrong arguments.
# The third argument picks one group of cases (loads, bounds, files, methods), each its own CTest
# test so that they run side by side.
set -uo pipefail
kestomar=$1 dir=$2 group=$3
rm -rf "$dir" && mkdir -p "$dir/scenes"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
what="secondary scenes"
# shellcheck source=play_common.sh
source "$(dirname "$0")/play_common.sh"
# A scene holding SCRIPT (a file), saved as NAME.zor in the scenes folder.
scene() {
  play - --script "$2" --frames 0 --save "$dir/scenes/$1.zor"
  [ "$status" = 0 ] || { cat "$dir/stderr"; fail "the scene $1 was not saved"; }
}

cat >"$dir/a.kss" <<'SCRIPT'
int get()
{
	return 7;
}
void OPEN()
{
	debug("a open");
}
void LOOP()
{
}
void CLOSE()
{
	debug("a close");
}
SCRIPT
cat >"$dir/b.kss" <<'SCRIPT'
float get(float x)
{
	return x * 2.0;
}
void OPEN()
{
	debug("b open");
}
void LOOP()
{
}
void CLOSE()
{
	debug("b close");
}
SCRIPT
cat >"$dir/main.kss" <<'SCRIPT'
#class Obj 3
#class Other 4
int n;
int v;
float w;
void OPEN()
{
	debug("open");
}
void LOOP()
{
	if (n == 1)
	{
		if (secondarySceneLoadFinished(3) + secondarySceneLoadFinished(4) == 2)
		{
			n = 2;
			secondarySceneOPEN(3);
			secondarySceneOPEN(4);
			secondarySceneRegister(3);
			secondarySceneRegister(4);
			secondarySceneSetTranslation(3, 1.0, 2.0, 3.0);
			v = Obj.get();
			w = Otherf.get(2.5);
			if (v == 7) debug("get 7");
			if (w == 5.0) debug("get 5");
			secondaryScenePush(3);
			secondaryScenePop(3);
			if (secondarySceneDraw(3) + secondarySceneDraw(4) == 0) debug("drawn");
			secondarySceneCLOSE(3);
			secondarySceneCLOSE(4);
			secondarySceneDelete(3);
			secondarySceneDelete(4);
			secondarySceneFree(3);
			secondarySceneFree(4);
			debug("freed");
		}
	}
	if (n == 0)
	{
		// The scene's own folder is known once it plays from its file.
		secondarySceneLoadOnTheFly(3, "a.zor");
		secondarySceneLoadOnTheFly(4, "b.zor");
		n = 1;
	}
}
void CLOSE()
{
	debug("close");
}
SCRIPT
# The two scenes that the loads and the method calls open.
case "$group" in
loads | methods)
  scene a "$dir/a.kss"
  scene b "$dir/b.kss"
  ;;
esac
case "$group" in
loads)
scene main "$dir/main.kss"
play "$dir/scenes/main.zor" --frames 5
expect 0 "compiled yes
variables 3 structures 0 functions 3
0: open
1: a open
2: b open
3: get 7
4: get 5
5: drawn
6: a close
7: b close
8: freed
9: close
frames 5
restored yes"
# A scene of textured objects (no script functions of its own, which its compile says), loaded,
# placed and drawn.
cp "$(dirname "$0")/../../scene/tests/fuzz/seeds/objects.zor" "$dir/scenes/objects.zor"
cat >"$dir/draw.kss" <<'SCRIPT'
int n;
void OPEN()
{
}
void LOOP()
{
	if (n == 0)
	{
		n = 1;
		secondarySceneLoad(5, "objects.zor");
		secondarySceneSetTranslation(5, 1.0, 0.0, 0.0);
		secondarySceneRegister(5);
		if (secondarySceneDraw(5) == 0) debug("drawn");
		secondarySceneFree(5);
	}
}
void CLOSE()
{
}
SCRIPT
scene draw "$dir/draw.kss"
play "$dir/scenes/draw.zor" --frames 2
expect 0 "compiled yes
variables 1 structures 0 functions 3
$dir/scenes/objects.zor: In line 0,  -> [Missing OPEN() definition.]
$dir/scenes/objects.zor: In line 0,  -> [Missing LOOP() definition.]
$dir/scenes/objects.zor: In line 0,  -> [Missing CLOSE() definition.]
0: drawn
frames 2
restored yes"
# A load on the fly started by the last frame is still reading when the run ends: the program
# waits for it and ends normally.
printf 'void OPEN()\n{\n}\nvoid LOOP()\n{\nsecondarySceneLoadOnTheFly(3, "a.zor");\n}\nvoid CLOSE()\n{\n}\n' >"$dir/last.kss"
scene last "$dir/last.kss"
play "$dir/scenes/last.zor" --frames 1
expect 0 "compiled yes
variables 0 structures 0 functions 3
frames 1
restored yes"
;;
esac

# Each refused call stops the run in its first LOOP with its message.
refused() {
  local call=$1 message=$2
  shift 2
  printf 'void OPEN()\n{\n}\nvoid LOOP()\n{\n%s\n}\nvoid CLOSE()\n{\n}\n' "$call" >"$dir/fail.kss"
  scene fail "$dir/fail.kss"
  play "$dir/scenes/fail.zor" --frames 1 "$@"
  [ "$status" = 1 ] || fail "exit status $status for $call"
  case "$out" in
    *"runtime error: line "*": $message"*) ;;
    *) fail "printed
$out
for $call (wanted $message)" ;;
  esac
}
echo "a file beside the scenes" >"$dir/outside.zor"
case "$group" in
bounds)
refused 'secondarySceneOPEN(9000);' 'Overbounds (scn in secondarySceneOPEN) 9000 of [0..8191]'
refused 'secondarySceneOPEN(-1);' 'Overbounds (scn in secondarySceneOPEN) -1 of [0..8191]'
refused 'secondarySceneOPEN(12);' 'Parameters not initialized.'
;;
files)
refused 'secondarySceneLoad(5, "none.zor");' "$dir/scenes/none.zor does not exist."
refused 'secondarySceneLoad(5, "../outside.zor");' "Access denied: $dir/scenes/../outside.zor."
# Granted by --allow-dir, the file outside is read: it is no scene, which the loader says.
refused 'secondarySceneLoad(5, "../outside.zor");' "Error file $dir/scenes/../outside.zor damaged at byte" --allow-dir "$dir"
;;
methods)
refused 'secondarySceneLoad(5, "a.zor");
secondarySceneExecuteMethod(5, "nothing");' 'Function not referenced.'
refused 'secondarySceneLoad(5, "b.zor");
secondarySceneExecuteMethod(5, "get");' 'Invalid parameter.'
;;
loads) ;;
*) fail "unknown group '$group'" ;;
esac
echo "secondary scenes: ok"
