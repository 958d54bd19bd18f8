#!/usr/bin/env bash
# Deformables through `kestomar script play` on a rig made by `kestomar macro run`: libcgal-demo's
# man given a skeleton of 1 + 2 + 4 bones by the "Bones Edit" presses (as bones_macro.sh makes
# it), then a script that makes it deformable (seven spheres, one chain; a second conversion gives
# 0, the getters -1 at the count), makes its clone 0 a second deformable (a second call gives -1),
# pins the first sphere with a link text and steps the world: exact output, and the scene after
# the play is the scene before it.
set -uo pipefail
kestomar=$1 dir=$2
what="deformable macro play"
# shellcheck source=play_common.sh
source "$(dirname "$0")/play_common.sh"
# shellcheck source=bones_common.sh
source "$(dirname "$0")/bones_common.sh"
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null

man_scene
bones_lines >bones.mac
"$kestomar" macro run man.zor bones.mac rig.zor >macro.txt 2>&1 || fail "the bones macro failed: $(cat macro.txt)"
info=$("$kestomar" scene info rig.zor) || fail "scene info refused the rig"
grep -qx 'bones 7' <<<"$info" || fail "the rig's bones: $info"

cat >rig.kss <<'SCRIPT'
int n;
char text[96];
void OPEN()
{
	createEnvPhysicVoid(0);
	setEnvGravity(0, 30);
	sprintf(text, "bones %d", getNbTreeBones(0));
	debug(text);
	sprintf(text, "deformable %d spheres %d", setWOtoDeformable(0, 0), getNbAddedDeformable(0));
	debug(text);
	sprintf(text, "again %d count %d chains %d past %d", setWOtoDeformable(0, 0), numberDeformable(),
		getEndJointDeformable(0) - getStartJointDeformable(0), getNbAddedDeformable(numberDeformable()));
	debug(text);
	setNBClones(1);
	setCloneWO(0, 0);
	setClonePosition(0, 3.0, 0.0, 0.0);
	sprintf(text, "clone %d count %d spheres %d again %d", setCloneDeformable(0, 0, 0), numberDeformable(),
		getNbAddedDeformable(1), setCloneDeformable(0, 0, 0));
	debug(text);
	sprintf(text, "pin %d", setLinksAddedString(0, getAddedDeformable(0), 0.1, "SLINK (THIS)\n"));
	debug(text);
	n = 0;
}
void LOOP()
{
	calculateEnvPhysic(0, 1.0);
	n = n + 1;
	if (n == 12)
	{
		sprintf(text, "frame %d still %d %d", n, isStaticDeformable(0), isStaticDeformable(1));
		debug(text);
	}
}
void CLOSE()
{
}
SCRIPT
play rig.zor --script rig.kss --frames 12
expect 0 "compiled yes
variables 2 structures 0 functions 3
0: bones 7
1: deformable 0 spheres 7
2: again 0 count 1 chains 1 past -1
3: clone 1 count 2 spheres 7 again -1
4: pin 2
5: frame 12 still 0 0
frames 12
restored yes"
echo "deformable macro play: ok"
