#!/usr/bin/env bash
# Collision and scene queries of scripts through the command line. `script play` on a scene made
# by `macro run` (a world cube and an added cube, both side 4 about the origin): stage and tagged
# ray tests from probes held in an array of structures, picked by a switch, the names, the
# segment-box test, the reflection of the last hit and the clipping refusal; `script run` of the
# quarter records and a generator list past its 512 lines; a module whose LOOP runs generated
# "ADD CYLINDER" lines and SceneClean(1, 1, 1, 1, 1) inside `macro run`: the cylinders join the
# edited scene and its undo history and macro log are empty afterwards. The third argument picks
# the group (queries, generators, fbx). `generateFBX` of a scene with clones around a point: the
# file `model info` and Assimp's raw import read holds the objects and clones within the radius
# (one exactly at it, one just beyond it left out) and the one a generation function keeps.
set -uo pipefail
kestomar=$1 dir=$2 group=$3
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
what="collide play"
# shellcheck source=play_common.sh
source "$(dirname "$0")/play_common.sh"
run() { out=$("$kestomar" script run "$@" 2>"$dir/stderr"); status=$?; }

case "$group" in
queries)

printf 'ADD CUBE\nADD CUBE\nCONVERT TO ADDED FIRST\n' >"$dir/make.mac"
"$kestomar" macro run - "$dir/make.mac" "$dir/scene.zor" >/dev/null 2>&1 || fail "macro run made no scene"
cat >"$dir/probes.kss" <<'SCRIPT'
struct probe
{
	vector at;
	vector dir;
	int hit;
};
struct probe probes[3];
vector coo, rot, p, n, mini, maxi, zero;
char text[256];
char name[32];
int i, k;

int stage(int kind, int i)
{
	int r;
	switch (kind)
	{
	case 0:
		r = collideWorldStage(0, probes[i].at, probes[i].dir, coo, rot);
		break;
	case 1:
		r = collideAddedStage(0, probes[i].at, probes[i].dir, coo, rot);
		break;
	case 2:
		r = collideTagged(probes[i].at, probes[i].dir);
		break;
	}
	return r;
}

void OPEN()
{
	probes[0].at.y = 0.5;
	probes[0].dir.y = 1.0;
	probes[1].at.x = 9.0;
	probes[1].dir.y = 1.0;
	probes[2].at.y = -3.0;
	probes[2].dir.y = 1.0;
	setTagWorld(0, 1);
	setTagAdded(0, 1);
	for (k = 0; k < 3; k++)
	{
		for (i = 0; i < 3; i++)
		{
			probes[i].hit = stage(k, i);
			pointI(p);
			normalI(n);
			if (probes[i].hit)
				sprintf(text, "kind %d probe %d: y %.2f normal %.2f world %d added %d", k, i, p.y, n.y, worldI(), addedI());
			else
				sprintf(text, "kind %d probe %d: nothing", k, i);
			debug(text);
		}
	}
	nameWorld(0, name);
	i = getWOByName(name);
	k = getWOByNameNext(name);
	sprintf(text, "name %s first %d next %d match %d equal %d", name, i, k, checkMatchWOName(0, "B"), checkWOName(0, "B"));
	debug(text);
	maxi.x = 1.0; maxi.y = 1.0; maxi.z = 1.0;
	mini.x = -1.0; mini.y = -1.0; mini.z = -1.0;
	i = collideBounds(probes[2].at, probes[2].dir, mini, maxi);
	k = collideBounds(probes[1].at, probes[1].dir, mini, maxi);
	sprintf(text, "bounds %d %d", i, k);
	debug(text);
	zero.x = 0.0;
	reflexion(zero);
	resultI(p);
	sprintf(text, "reflexion %.2f %.2f %.2f", p.x, p.y, p.z);
	debug(text);
	setClipping(2.0);
	secondarySceneClipping(3, 2.0);
	debug("not reached");
}
void LOOP()
{
}
void CLOSE()
{
}
SCRIPT
play "$dir/scene.zor" --script "$dir/probes.kss" --frames 1
# Both cubes face inwards: from inside and from above, the floor is the bottom side (y = 2,
# normal up); beside them nothing; the tagged test keeps the world object's hit at an equal height.
expect 1 "compiled yes
variables 12 structures 1 functions 4
0: kind 0 probe 0: y 2.00 normal -1.00 world 0 added -1
1: kind 0 probe 1: nothing
2: kind 0 probe 2: y 2.00 normal -1.00 world 0 added -1
3: kind 1 probe 0: y 2.00 normal -1.00 world -1 added 0
4: kind 1 probe 1: nothing
5: kind 1 probe 2: y 2.00 normal -1.00 world -1 added 0
6: kind 2 probe 0: y 2.00 normal -1.00 world 0 added -1
7: kind 2 probe 1: nothing
8: kind 2 probe 2: y 2.00 normal -1.00 world 0 added -1
9: name OBJ first 0 next -1 match 1 equal 0
10: bounds 1 0
11: reflexion 0.00 8.00 0.00
OPEN[43]: Parameters not initialized.
frames 0
runtime error: line 30: Parameters not initialized. In calling function \"OPEN(...)\".
restored yes"
;;

generators)

cat >"$dir/lines.kss" <<'SCRIPT'
vector pos, dec, mini, maxi, bound;
char text[256];
int i;
void OPEN()
{
	setQuarterRaw(0, 0.0, 1.0, 2.0, 3.0);
	setQuarterRaw(3, 3.0, 4.0, 5.0, 6.0);
	setQuarterRaw(7, 9.0, 9.0, 9.0, 9.0);
	bound.x = 3.0;
	bound.z = 3.0;
	dec.y = -1.0;
	pos.x = 1.5;
	pos.z = 9.0;
	vertexQuarter(pos, dec, mini, maxi, bound);
	sprintf(text, "lifted %.3f %.3f %.3f", pos.x, pos.y, pos.z);
	debug(text);
	GenScriptClean();
	i = 0;
	while (i < 512)
	{
		GenScriptAdd("MOVE");
		i = i + 1;
	}
	debug("512 lines");
	GenScriptAdd("\n\tONE MORE\n");
	debug("not reached");
}
void LOOP()
{
}
void CLOSE()
{
}
SCRIPT
# Beyond the grid's last row the heights of row 3, halfway between its columns 1 and 2.
run "$dir/lines.kss"
expect 1 "0: lifted 1.500 -4.502 9.000
1: 512 lines
OPEN[19]: Too many generator lines."

printf 'ADD CUBE\n' >"$dir/make.mac"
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
	if (n == 1)
	{
		GenScriptClean();
		GenScriptAdd("ADD CYLINDER");
		GenScriptAdd("\n\t\tADD CYLINDER\n\n");
		GenScriptDo();
		SceneClean(1, 1, 1, 1, 1);
	}
}
void CLOSE()
{
}
SCRIPT
# The module scene: the play runs OPEN only, so the scene is saved as it was.
play "$dir/plain.zor" --script "$dir/tool.kss" --frames 0 --save "$dir/xdg/QVX/Kestomar/Modules/tool.zor"
expect 0 "compiled yes
variables 1 structures 0 functions 3
frames 0
restored yes"
printf 'ADD CUBE\nADD CUBE\n@module null\n@frame 3\n' >"$dir/run.mac"
out=$("$kestomar" macro run "$dir/plain.zor" "$dir/run.mac" 2>"$dir/stderr")
status=$?
expect 0 "lines 2
failed 0
world 5
added 0
vertices 268
faces 164
lights 0
textures 1
log 0
undo 0"
;;

fbx)

printf 'ADD CUBE\nADD CUBE\nADD CUBE\nCONVERT TO ADDED FIRST\n' >"$dir/make.mac"
"$kestomar" macro run - "$dir/make.mac" "$dir/scene.zor" >/dev/null 2>&1 || fail "macro run made no scene"
cat >"$dir/fbx.kss" <<'SCRIPT'
int asked(int c)
{
	return generatingFBX();
}
void OPEN()
{
	setCloneWO(0, 0);
	setClonePosition(0, 6.0, 0.0, 8.0);
	setCloneWOAsAdditionnal(1, 0);
	setClonePosition(1, 3.0, 0.0, 4.0);
	setCloneWO(2, 0);
	setClonePosition(2, 0.0, 0.0, 5.0);
	setCloneWOAsAdditionnal(3, 0);
	setClonePosition(3, 0.0, 0.0, 1.0);
	setCloneGenerateFBX(3, "asked");
	setCloneWOAsAdditionnal(4, 0);
	setClonePosition(4, 3.0, 0.0, 4.01);
	radiusFBX(5.0);
	positionFBX(0.0, 0.0, 0.0);
	if (generatingFBX() == 0) debug("not generating");
	generateFBX("fbx", "scene", 0);
	debug("written");
}
void LOOP()
{
}
void CLOSE()
{
}
SCRIPT
play "$dir/scene.zor" --script "$dir/fbx.kss" --frames 0
expect 0 "compiled yes
variables 0 structures 0 functions 4
0: not generating
1: written
frames 0
restored yes"
# The two world cubes, the added one and clones 1 (at the radius), 2 and 3: six cubes.
out=$("$kestomar" model info "$dir/fbx/scene.fbx" 2>"$dir/stderr")
status=$?
expect 0 "meshes 6
vertices 144
faces 72
materials 1
bones 0
animations 0"
if command -v assimp >/dev/null 2>&1; then
  raw=$(assimp info "$dir/fbx/scene.fbx" --raw 2>&1 | grep -E '^(Meshes|Faces): +[0-9]' | tr -s ' ')
  [ "$raw" = "Meshes: 6
Faces: 72" ] || fail "assimp reads: $raw"
fi
;;

*) fail "unknown group $group" ;;
esac
echo "$what $group: ok"
