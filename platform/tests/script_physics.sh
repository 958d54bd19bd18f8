#!/usr/bin/env bash
# `kestomar script play` of the scripts' physics on a scene made by `macro run`: a room (a world
# cube of half size 8, faces inward: its floor's top is y = 8, gravity along +y), an added cube
# of half size 2 (added 1) and an added sphere of radius 4 (added 0). A cube dropped in the room
# comes to rest on its floor, stepped inline and on a worker; the environments' lifecycle and
# settings, the matrix built-ins, the props' values and messages, impostors and the added-object
# copies print what the script reads; three environments left stepping are freed by the stop.
# The third argument picks one group of cases (drop, dropthreaded, three, values, contacts,
# fracture, impostors, stack, particles, voxel, envmap, envmapinside, envmapslot, envmaprestore, envmapmissing, errors,
# errorsmore), each its own CTest test; the fourth names the room made by made_scene.sh.
set -uo pipefail
kestomar=$1 dir=$2 group=$3 made=$4
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
what="script physics"
# shellcheck source=play_common.sh
source "$(dirname "$0")/play_common.sh"

# The room of made_scene.sh, made once for every group; the environment map's groups play an empty
# scene of their own.
[[ $group == envmap* ]] || cp "$made" "$dir/scene.zor" || fail "no scene made by made_scene.sh"

# A script whose OPEN is $1 and whose LOOP is $2, printing with debug.
script() {
  cat <<SCRIPT
char s[256];
vector p = {0, 0, 0};
vector r = {0, 0, 0};
vector q = {0, 0, 0};
matrix m;
int frames;
void OPEN()
{
	frames = 0;
$1
}
void LOOP()
{
	frames = frames + 1;
$2
}
void CLOSE()
{
}
SCRIPT
}

# The cube dropped in the room rests on its floor: inline, and on a worker collected each frame.
# It lands, bounces and rests by frame 80; frame 120 finds it still resting. The plays of many
# frames draw them small (--size): a frame of 1280 x 800 takes about 50 ms of the processor, and
# no check here reads the picture.
drop_open='	p.y = -3;
	resetFixedObjects();
	addFixedObject(0);
	createEnvPhysic(0);
	addProp(0, 1);
	setPropPosition(1, p);
	propDynamic(1);'
drop_report='	if (frames == 120)
	{
		getPropPosition(1, p);
		sprintf(s, "y %.3f static %d", p.y, testStaticProp(1));
		debug(s);
	}'
case "$group" in
drop)

script "$drop_open" "	calculateEnvPhysic(0, 1.0);
$drop_report" >"$dir/drop.kss"
play "$dir/scene.zor" --script "$dir/drop.kss" --frames 120 --size 320x200
expect 0 "compiled yes
variables 6 structures 0 functions 3
0: y 6.000 static 1
frames 120
restored yes"
;;

dropthreaded)

script "$drop_open" "	calculateThreadedEnvPhysic(0, 1.0);
	waitThreadedEnvPhysic(0);
$drop_report" >"$dir/dropthreaded.kss"
play "$dir/scene.zor" --script "$dir/dropthreaded.kss" --frames 120 --size 320x200
expect 0 "compiled yes
variables 6 structures 0 functions 3
0: y 6.000 static 1
frames 120
restored yes"
;;

three)

# Three environments left stepping on their workers when the play ends: the stop joins them and
# frees bodies, worlds and copies; the scene is as it was.
script '	resetFixedObjects();
	addFixedObject(0);
	createEnvPhysic(3);
	createEnvPhysic(4);
	createEnvPhysicVoid(5);
	addPlane(5, 0, -1, 0, -8);
	addAddedToEnvPhysic(4, 0);
	addProp(3, 1);
	propDynamic(1);
	addProp(5, 0);
	propDynamic(0);' '	calculateThreadedEnvPhysic(3, 1.0);
	calculateThreadedEnvPhysic(4, 1.0);
	calculateThreadedEnvPhysic(5, 1.0);' >"$dir/three.kss"
play "$dir/scene.zor" --script "$dir/three.kss" --frames 20 --size 320x200
expect 0 "compiled yes
variables 6 structures 0 functions 3
frames 20
restored yes"
;;

values)

# Environments: two creations on one number, an empty builder, the lowest point of a world and of
# none, the collision-mesh numbers after a creation with and without a fixed mesh, 666 after a
# placement through an added object.
script '	resetFixedObjects();
	sprintf(s, "empty %d", createEnvPhysic(1));
	debug(s);
	addFixedObject(0);
	sprintf(s, "created %d %d", createEnvPhysic(1), createEnvPhysic(1));
	debug(s);
	sprintf(s, "ydown %.3f %.3f", ydownEnvPhysic(1), ydownEnvPhysic(2));
	debug(s);
	addAddedToEnvPhysic(1, 1);
	createEnvPhysicVoid(2);
	addAddedToEnvPhysic(2, 0);
	sprintf(s, "meshes %d %d", getAddedIndexCollisionMesh(1), getAddedIndexCollisionMesh(0));
	debug(s);
	sprintf(s, "placed %d", setEnvAddPosition(1, 1, 0, 1, 0));
	debug(s);
	resetFixedObjects();
	sprintf(s, "emptied %d %.3f", createEnvPhysic(1), ydownEnvPhysic(1));
	debug(s);' '' >"$dir/envs.kss"
play "$dir/scene.zor" --script "$dir/envs.kss" --frames 1
expect 0 "compiled yes
variables 6 structures 0 functions 3
0: empty -1
1: created 0 0
2: ydown 18.000 10000000.000
3: meshes 1 0
4: placed 0
5: emptied -1 10000000.000
frames 1
restored yes"

# The matrix built-ins.
script '	matrixTranslate(m, 1, 2, 3);
	convertMatrixToPosition(m, p);
	sprintf(s, "position %.3f %.3f %.3f last %.3f %.3f %.3f %.3f", p.x, p.y, p.z, m.a14, m.a24, m.a34, m.a44);
	debug(s);
	matrixEulers(m, 0, 0, 0);
	convertMatrixToEulers(m, r);
	sprintf(s, "identity %.3f %.3f %.3f %.3f", m.a11, m.a22, m.a33, r.x + r.y + r.z);
	debug(s);
	p.x = 0;
	p.y = 20;
	p.z = 0;
	q.x = 0;
	q.y = 30;
	q.z = 0;
	combineEulers(p, q, r);
	sprintf(s, "combined %.3f off %.3f", r.y, r.x * r.x + r.z * r.z);
	debug(s);
	convertVectorToEulers(q, 5, r);
	sprintf(s, "vector %.3f", r.x * r.x + r.y * r.y + r.z * r.z);
	debug(s);
	matrixEulersPerso(m, 45, r);
	convertMatrixToEulers(m, p);
	matrixEulers(m, 0, 45, 0);
	convertMatrixToEulers(m, q);
	sprintf(s, "perso %.3f %.3f", p.y, q.y);
	debug(s);' '' >"$dir/matrices.kss"
play "$dir/scene.zor" --script "$dir/matrices.kss" --frames 1
expect 0 "compiled yes
variables 6 structures 0 functions 3
0: position 1.000 2.000 3.000 last 0.000 0.000 0.000 1.000
1: identity 1.000 1.000 1.000 0.000
2: combined 50.000 off 0.000
3: vector 0.000
4: perso 45.000 45.000
frames 1
restored yes"

# Props: the weight of a body of mass 2, a zero push, delProp twice; impostors resting and moving;
# the bounds of the sphere.
script '	createEnvPhysicVoid(0);
	addPlane(0, 0, -1, 0, -8);
	addProp(0, 1);
	propSetMass(1, 0.2);
	propDynamic(1);
	getPropForce(1, p);
	sprintf(s, "mass %.3f force %.3f %.3f %.3f", propGetMass(1), p.x, p.y, p.z);
	debug(s);
	propDynamicPush(1, 0, 0, 0);
	getPropForce(1, p);
	sprintf(s, "push %.3f %.3f %.3f", p.x, p.y, p.z);
	debug(s);
	sprintf(s, "deleted %d %d", delProp(0, 1), delProp(0, 1));
	debug(s);
	addPropImpostor(0, 7, 1, p, r, 0);
	impostorGetInfos(7, s);
	debug(s);
	impostorDynamic(7);
	calculateEnvPhysic(0, 1.0);
	r.x = impostorGet(7, p, q);
	sprintf(s, "impostor moving %.0f", r.x);
	debug(s);
	getAddedBounds(0, p, q);
	sprintf(s, "bounds %.3f %.3f", p.x, q.y);
	debug(s);' '' >"$dir/props.kss"
play "$dir/scene.zor" --script "$dir/props.kss" --frames 1
expect 0 "compiled yes
variables 6 structures 0 functions 3
0: mass 2.000 force 0.000 19.620 0.000
1: push 0.000 0.000 0.000
2: deleted 0 0
3: pos: 0.000 0.000 0.000 v: 0.000 0.000 0.000 w: 0.000 0.000 0.000 / 10 / m: 80.000 -> STATIC
4: impostor moving 0
5: bounds -4.000 4.000
frames 1
restored yes"
;;

contacts)

# The cube dropped on the floor: its first impact (kind 3, the room's mesh) counts for the whole
# environment and for the prop, and no more once setCollisionLimit puts the threshold past its
# strength; at rest nothing touches (the point of no contact is not a number); the summary.
script "$drop_open" '	calculateEnvPhysic(0, 1.0);
	f = testCollisionEnvWo(0, 0);
	if (seen == 0)
	{
		if (f > -600)
		{
			seen = 1;
			sprintf(s, "%d env %d prop %d objs %d strength %.1f", frames, testCollisionEnv(0), testCollisionPropEnv(0, 1), testCollisionObjs(0), f);
			debug(s);
			setCollisionLimit(5.0);
			sprintf(s, "limit 5: env %d prop %d strength %.1f %.1f", testCollisionEnv(0), testCollisionPropEnv(0, 1), testCollisionWo(0, 0), testCollisionEnvWo(0, 3));
			debug(s);
			setCollisionLimit(1.5);
		}
	}
	if (frames == 100)
	{
		getCollisionPropEnv(0, 1, p);
		sprintf(s, "rest env %d prop %d point %.3f", testCollisionEnv(0), testCollisionPropEnv(0, 1), p.y);
		debug(s);
		getEnvInfos(0, s);
		debug(s);
	}' | sed 's/^int frames;/int frames;\nint seen;\nfloat f;/' >"$dir/contacts.kss"
play "$dir/scene.zor" --script "$dir/contacts.kss" --frames 100 --size 320x200
expect 0 "compiled yes
variables 8 structures 0 functions 3
0: 39 env 1 prop 1 objs 0 strength 13.3
1: limit 5: env 0 prop 1 strength -666.0 -666.0
2: rest env 0 prop 0 point nan
3: 1 props in 1 env of g(9.810)
frames 100
restored yes"

# The cube (body position 0) dropped onto the sphere (position 1) resting on the floor: the
# contact of the two props, found from either side, its point on the sphere's top; the sphere
# woken by the cube's contacts; both come to rest, the cube on the sphere.
script '	seen = 0;
	resetFixedObjects();
	addFixedObject(0);
	createEnvPhysic(0);
	addProp(0, 1);
	p.y = -5;
	p.x = 0.5;
	setPropPosition(1, p);
	propDynamic(1);
	addProp(0, 0);
	p.y = 4;
	p.x = 0;
	setPropPosition(0, p);
	propDynamic(0);' '	calculateEnvPhysic(0, 1.0);
	if (seen == 0)
	{
		if (testCollisionPropProp(0, 1, 0) == 1)
		{
			seen = 1;
			getCollisionPropProp(0, 0, 1, p);
			getCollisionPropObjs(0, 1, q);
			sprintf(s, "%d objs %d %d env %d point %.1f %.1f", frames, testCollisionPropObjs(0, 0), testCollisionObjs(0), testCollisionPropEnv(0, 1), p.y, q.y);
			debug(s);
			sprintf(s, "strength %.1f %.1f %.1f wake %d", testCollisionObjsWo(0, 0), testCollisionObjsWo(0, 1), testCollisionWo(0, 0), propDynamicCollidingObjs(0, 1));
			debug(s);
		}
	}
	if (frames == 150)
	{
		getPropPosition(1, p);
		getPropPosition(0, q);
		sprintf(s, "rest %.1f %.1f static %d %d", p.y, q.y, testStaticProp(1), testStaticProp(0));
		debug(s);
	}' | sed 's/^int frames;/int frames;\nint seen;\nfloat f;/' >"$dir/props.kss"
play "$dir/scene.zor" --script "$dir/props.kss" --frames 150 --size 320x200
expect 0 "compiled yes
variables 8 structures 0 functions 3
0: 23 objs 1 1 env 0 point 0.1 0.1
1: strength 7.8 7.8 7.8 wake 1
2: rest -1.9 4.0 static 1 1
frames 150
restored yes"

# Overlaps now, before any step: the cube placed apart from the sphere, then into it (found at
# once, also against every body), the sphere sunk into the floor; a body with itself; after
# delProp the cube is no body of the environment; an environment without meshes.
script '	resetFixedObjects();
	addFixedObject(0);
	createEnvPhysic(0);
	createEnvPhysicVoid(1);
	addProp(0, 1);
	p.y = -3;
	setPropPosition(1, p);
	addProp(0, 0);
	p.y = 5;
	setPropPosition(0, p);
	sprintf(s, "apart %d %d env %d %d", isPropCollidingProp(0, 1, 0), isPropCollidingObjs(0, 1), isPropCollidingEnv(0, 1), isPropCollidingEnv(0, 0));
	debug(s);
	p.y = 2;
	setPropPosition(1, p);
	sprintf(s, "into %d %d %d self %d", isPropCollidingProp(0, 1, 0), isPropCollidingProp(0, 0, 1), isPropCollidingObjs(0, 1), isPropCollidingProp(0, 1, 1));
	debug(s);
	delProp(0, 1);
	sprintf(s, "taken out %d %d %d", isPropCollidingProp(0, 1, 0), isPropCollidingObjs(0, 1), isPropCollidingEnv(0, 1));
	debug(s);
	addProp(1, 1);
	sprintf(s, "no meshes %d", isPropCollidingEnv(1, 1));
	debug(s);' '' >"$dir/direct.kss"
play "$dir/scene.zor" --script "$dir/direct.kss" --frames 1
expect 0 "compiled yes
variables 6 structures 0 functions 3
0: apart 0 0 env 0 1
1: into 1 1 1 self 1
2: taken out 0 0 0
3: no meshes 0
frames 1
restored yes"
;;

fracture)

# The cube dropped on the floor, broken at its first impact: two pieces move on with its velocity
# and fall to the floor; the next added object after restoreBaseAdded is number 2 again (the
# script's pieces are gone); the sphere made a prop and broken in three: the first piece gets no
# push; an environment without a world refuses; the split at a piece's centre adds both parts;
# restoreBaseAdded leaves the scene as it was; an added object past the count is the message.
script "$drop_open" '	calculateEnvPhysic(0, 1.0);
	if (seen == 0)
	{
		if (testCollisionPropEnv(0, 1) == 1)
		{
			seen = frames;
			getPropVelocity(1, q);
			getPropPosition(1, r);
			sprintf(s, "%d destroy %d at %.2f velocity %.3f %.3f %.3f", frames, destroyAdded(0, 1), r.y, q.x, q.y, q.z);
			debug(s);
			getPropVelocity(2, p);
			getPropVelocity(3, q);
			sprintf(s, "pieces velocity %.3f %.3f %.3f and %.3f %.3f %.3f", p.x, p.y, p.z, q.x, q.y, q.z);
			debug(s);
		}
	}
	if (seen > 0)
	{
		if (frames == seen + 60)
		{
			getPropPosition(2, p);
			getPropPosition(3, q);
			sprintf(s, "pieces at rest %d %d, y %.1f %.1f", testStaticProp(2), testStaticProp(3), p.y, q.y);
			debug(s);
			sprintf(s, "restore %d, next added %d", restoreBaseAdded(), duplicateAdded(0, 6));
			debug(s);
			restoreBaseAdded();
			addProp(0, 0);
			propDynamic(0);
			sprintf(s, "three %d", destroyAdded3Parts(0, 0));
			debug(s);
			getPropForce(2, p);
			getPropForce(3, q);
			getPropForce(4, r);
			f0 = p.x * p.x + p.y * p.y + p.z * p.z;
			f1 = q.x * q.x + q.y * q.y + q.z * q.z;
			f2 = r.x * r.x + r.y * r.y + r.z * r.z;
			sprintf(s, "forces %.3f %.3f %.3f", f0, f1, f2);
			debug(s);
			getPropPosition(3, p);
			q.x = 0;
			q.y = 1;
			q.z = 0;
			sprintf(s, "no world %d, split %d", destroyAdded(7, 2), splitAdded(3, p, q, 1.0));
			debug(s);
			restoreBaseAdded();
			destroyAdded(0, 99);
		}
	}' | sed 's/^int frames;/int frames;\nint seen;\nfloat f0;\nfloat f1;\nfloat f2;/' >"$dir/fracture.kss"
play "$dir/scene.zor" --script "$dir/fracture.kss" --frames 200 --size 320x200
expect 1 "compiled yes
variables 10 structures 0 functions 3
0: 39 destroy 0 at 5.98 velocity -0.001 -3.918 0.000
1: pieces velocity -0.001 -3.918 0.000 and -0.001 -3.918 0.000
2: pieces at rest 1 1, y 6.0 6.0
3: restore 0, next added 2
4: three 0
5: forces 0.000 15977.266 29300.271
6: no world -1, split 2
LOOP[44]: Number of -Additionnals- is overpassed.
frames 99
runtime error: line 21: Number of -Additionnals- is overpassed. In calling function \"LOOP(...)\".
restored yes"
;;
voxel)

# A ground of 4 x 4 cells at y = 4 from a script function, added to the fixed objects and kept:
# the cube dropped from y = -3 comes to rest on it (its half size 2 above it), not on the floor;
# a bumped grid from a string's bytes replaces the kept one; the refusals answer -1; the
# wireframe is drawn over the view each frame (the shot shows its white lines).
script '	resetFixedObjects();
	addFixedObject(0);
	lo.x = -8;
	lo.z = -8;
	hi.x = 8;
	hi.z = 8;
	sprintf(s, "add %d missing %d empty %d", addVoxelObjectFromFunction("ground", 4, 4, lo, hi), addVoxelObjectFromFunction("nothing", 4, 4, lo, hi), addVoxelObjectFromCharPtr("hm", 1, 9, lo, hi));
	debug(s);
	createEnvPhysic(0);
	addProp(0, 1);
	p.y = -3;
	setPropPosition(1, p);
	propDynamic(1);' '	calculateEnvPhysic(0, 1.0);
	drawStuffsObjects();
	if (frames == 90)
	{
		getPropPosition(1, p);
		sprintf(s, "y %.3f static %d", p.y, testStaticProp(1));
		debug(s);
		hm[4] = 255;
		hi.y = 6;
		lo.y = 2;
		sprintf(s, "bumps %d update %d", setupVoxelObjectFromCharPtr("hm", 3, 3, lo, hi), updateVoxelObjectFromCharPtr("hm", 4, 4, lo, hi));
		debug(s);
	}' | sed 's/^int frames;/int frames;\nchar hm[9];\nvector lo = {0, 0, 0};\nvector hi = {0, 0, 0};\nfloat ground(float x, float z)\n{\n\treturn 4.0;\n}/' >"$dir/voxel.kss"
play "$dir/scene.zor" --script "$dir/voxel.kss" --frames 91 --shot "$dir/voxel.png" --size 320x200
expect 0 "compiled yes
variables 9 structures 0 functions 4
0: add 0 missing -1 empty -1
1: y 2.000 static 1
2: bumps 0 update -1
frames 91
size 320 200
restored yes"
;;
envmap | envmapinside | envmapslot | envmaprestore | envmapmissing)

# The environment map of an empty scene from a file of the scene's folder, from a file stored in
# the scene (found first by its name) and from an image slot, the shot's background showing the
# last one; put back; a missing file is the message and -1. A play a group, two for the put back.
convert -size 64x32 xc:'rgb(255,0,0)' "$dir/sky.png"
mkdir -p "$dir/sub" && convert -size 64x32 xc:'rgb(0,0,255)' "$dir/sub/sky.png"
: >"$dir/empty.mac"
"$kestomar" macro run - "$dir/empty.mac" "$dir/envmap.zor" >/dev/null 2>&1 || fail "macro run made no empty scene"
if [ "$group" = envmap ]; then
script '	sprintf(s, "folder %d", loadEnvironment("sky.png"));
	debug(s);' '' >"$dir/folder.kss"
play "$dir/envmap.zor" --script "$dir/folder.kss" --frames 2 --shot "$dir/folder.png"
expect 0 "compiled yes
variables 6 structures 0 functions 3
0: folder 0
frames 2
size 1280 800
restored yes"
[ "$(pixel "$dir/folder.png" 5 200)" = "255,0,0" ] || fail "the folder's sky is not the background: $(pixel "$dir/folder.png" 5 200)"
fi
if [ "$group" = envmapinside ]; then
script "	sprintf(s, \"stored %d inside %d\", insideAddFile(\"$dir/sub/sky.png\"), loadEnvironment(\"sky.png\"));
	debug(s);" '' >"$dir/inside.kss"
play "$dir/envmap.zor" --script "$dir/inside.kss" --frames 2 --shot "$dir/inside.png"
# The stored file is the scene's change: the play says it was not restored (status 1).
expect 1 "compiled yes
variables 6 structures 0 functions 3
0: stored 1 inside 0
frames 2
size 1280 800
restored no"
[ "$(pixel "$dir/inside.png" 5 200)" = "0,0,255" ] || fail "the stored sky is not the background: $(pixel "$dir/inside.png" 5 200)"
fi
if [ "$group" = envmapslot ]; then
script '	loadImage(3, "sky.png");
	sprintf(s, "slot %d restore %d slot %d empty %d", setEnvironmentImage(3), restoreEnvironment(""), setEnvironmentImage(3), setEnvironmentImage(64));
	debug(s);' '' >"$dir/slot.kss"
play "$dir/envmap.zor" --script "$dir/slot.kss" --frames 2 --shot "$dir/slot.png"
expect 0 "compiled yes
variables 6 structures 0 functions 3
0: slot 0 restore 0 slot 0 empty 0
frames 2
size 1280 800
restored yes"
[ "$(pixel "$dir/slot.png" 5 200)" = "255,0,0" ] || fail "the slot's sky is not the background: $(pixel "$dir/slot.png" 5 200)"
fi
if [ "$group" = envmaprestore ]; then
# Put back: the start-up's environment, the background as a play that changes nothing draws it.
script '' '' >"$dir/plain.kss"
play "$dir/envmap.zor" --script "$dir/plain.kss" --frames 2 --shot "$dir/plain.png"
script '	loadImage(3, "sky.png");
	setEnvironmentImage(3);
	restoreEnvironment("any");' '' >"$dir/restore.kss"
play "$dir/envmap.zor" --script "$dir/restore.kss" --frames 2 --shot "$dir/restore.png"
[ "$(pixel "$dir/restore.png" 5 200)" = "$(pixel "$dir/plain.png" 5 200)" ] || fail "the restored background $(pixel "$dir/restore.png" 5 200) is not the start-up's $(pixel "$dir/plain.png" 5 200)"
[ "$(pixel "$dir/restore.png" 5 200)" != "255,0,0" ] || fail "the restore left the slot's sky"
fi
if [ "$group" = envmapmissing ]; then
script '	loadEnvironment("nothere.png");' '' >"$dir/missing.kss"
play "$dir/envmap.zor" --script "$dir/missing.kss" --frames 1
[ "$status" = 1 ] || fail "exit status $status for a missing environment"
[[ $out == *"Error file "*"nothere.png not found."* ]] || fail "no message for a missing environment:
$out"
fi
;;
particles)

# Fluid particles in the room: a second initParticles keeps the pool of eight, a ninth add finds
# it full; the eight thrown down from y = 5 fall to the floor (y = 8) and stay there, their ages
# counting; a particle number past the pool reads nothing; the time of an environment without a
# world is the message.
script '	resetFixedObjects();
	addFixedObject(0);
	createEnvPhysic(0);
	initParticles(0, 8);
	initParticles(0, 100);
	setSPHParticles(0, 1.0, 1.0, 1.0);
	setInteractionParticles(0, 1.0, 4);
	q.y = 1;
	p.y = 5;
	for (n = 0; n < 8; n++)
	{
		p.x = n - 4;
		addParticle(0, p, q, 1.0, 0);
	}
	addParticle(0, p, q, 1.0, 0);' '	calculateEnvPhysic(0, 1.0);
	if (frames == 16)
	{
		getParticlesXYZ(0, 0, p);
		getParticlesXYZ(0, 7, q);
		r.y = 99;
		getParticlesXYZ(0, 8, r);
		sprintf(s, "y %.2f %.2f past %.0f active %d %d age %.1f", p.y, q.y, r.y, getParticlesActive(0, 0), getParticlesActive(0, 8), getParticlesTime(0, 3));
		debug(s);
		getParticlesTime(9, 0);
	}' | sed 's/^int frames;/int frames;\nint n;/' >"$dir/particles.kss"
play "$dir/scene.zor" --script "$dir/particles.kss" --frames 100 --size 320x200
expect 1 "compiled yes
variables 7 structures 0 functions 3
0: y 7.95 7.95 past 99 active 1 0 age 2.2
LOOP[10]: Parameters not initialized.
frames 16
runtime error: line 26: Parameters not initialized. In calling function \"LOOP(...)\".
restored yes"
;;
errors | errorsmore)

# Each message ends the play on its line; the scene stays as it was. Each play is a start of
# the program: the cases are shared out between two groups, run side by side.
cases=('deleteEnvPhysic(9);|Parameters not initialized.' \
            'getPropPosition(-1, p);|Parameters not initialized, negative value.' \
            'getPropPosition(1, p);|Parameters not initialized.' \
            'createEnvPhysic(8192);|Overbounds (createEnvPhysic in OPEN) 8192 of [0..8191]' \
            'addPropImpostor(0, 9000, 1, p, r, 0);|Overbounds (addPropImpostor in OPEN) 9000 of [0..8191]' \
            'testCollisionEnv(-1);|Parameters not initialized, negative value.' \
            'getEnvInfos(9, s);|Parameters not initialized.' \
            'movePhysicCollision(-1, p);|Number of -Additionnals- is overpassed.' \
            'createEnvPhysicVoid(0);
	testCollisionPropEnv(0, 1);|Parameters not initialized.' \
            'isPropCollidingEnv(-2, 0);|Parameters not initialized, negative value.' \
            'createEnvPhysicVoid(0);
	isPropCollidingProp(0, 0, 1);|Parameters not initialized.' \
            'createEnvPhysicVoid(0);
	addPropImpostor(0, 3, 1, p, r, 0);
	delPropImpostor(0, 3);
	delPropImpostor(0, 3);|Parameters not initialized.')
half=$(( ${#cases[@]} / 2 ))
if [ "$group" = errors ]; then mine=("${cases[@]:0:$half}"); else mine=("${cases[@]:$half}"); fi
for case in "${mine[@]}"; do
  code=${case%%|*} message=${case#*|}
  script "$code" '' >"$dir/error.kss"
  play "$dir/scene.zor" --script "$dir/error.kss" --frames 1
  [ "$status" = 1 ] || fail "exit status $status for: $code"
  # Matched in the shell: a pipe into grep -q can end its writer early (pipefail).
  [[ $out == *"$message"* ]] || fail "no '$message' for: $code
$out"
  [[ $'\n'$out$'\n' == *$'\nrestored yes\n'* ]] || fail "the scene changed after: $code"
done
[ "$group" = errors ] && { echo "$what $group: ok"; exit 0; }
# Hostile numbers everywhere else change nothing and answer as without a world.
script '	sprintf(s, "%d %d %d %d %.3f", calculateEnvPhysic(-5, 1.0), calculateThreadedEnvPhysic(99999, 1.0), waitThreadedEnvPhysic(-1), addPlane(123456, 0, 1, 0, 0), ydownEnvPhysic(-9));
	debug(s);
	sprintf(s, "%d %d %d", setAddedTag(99999, 1), setAddedLinkCollision(-3, 1), addProp(70000, 1));
	debug(s);' '' >"$dir/hostile.kss"
play "$dir/scene.zor" --script "$dir/hostile.kss" --frames 1
expect 0 "compiled yes
variables 6 structures 0 functions 3
0: 0 0 0 0 10000000.000
1: 0 0 0
frames 1
restored yes"
;;
impostors)

# Impostors of the sphere (made in OPEN) and of the cube (in the first LOOP) stay linked to their
# sources while a later object's build reads every attribute text again, and stay in the scene
# at the end: the play ends by itself (a hang is killed after two minutes), the saved scene holds
# them.
script '	a = impostorAdded(0, p, r);' '	if (frames == 1) b = impostorAdded(1, p, r);
	if (frames == 2) newCube(1.0, 1.0, 1.0);
	if (frames == 4)
	{
		sprintf(s, "impostors %d of %d, %d of %d", a, isAddedImpostor(a), b, isAddedImpostor(b));
		debug(s);
	}' | sed 's/^int frames;/int frames;\nint a;\nint b;/' >"$dir/impostors.kss"
out=$(timeout -s KILL 120 "$kestomar" script play "$dir/scene.zor" --script "$dir/impostors.kss" --frames 5 \
      --size 320x200 --save "$dir/impostors.zor" 2>"$dir/stderr")
status=$?
expect 1 "compiled yes
variables 8 structures 0 functions 3
0: impostors 2 of 0, 3 of 1
frames 5
restored no
saved $dir/impostors.zor bytes $(stat -c %s "$dir/impostors.zor")"
[ "$("$kestomar" scene info "$dir/impostors.zor" 2>/dev/null | grep '^added ')" = "added 5" ] || fail "the saved scene: $("$kestomar" scene info "$dir/impostors.zor" 2>&1)"
;;
stack)

# Cubes the script makes keep the default body, the full mesh (prop style 6): two on the room's
# floor, one on the other, and a column of five, each set off by a tenth of its width, stand for
# 300 frames where they were put, each resting on the one below (the floor's top is y = 8); the
# scene's own added objects alone are left.
script '	resetFixedObjects();
	addFixedObject(0);
	createEnvPhysic(0);
	for (i = 0; i < 7; i++)
	{
		c[i] = newCube(1.0, 1.0, 1.0);
		addProp(0, c[i]);
		p.x = -4.0;
		p.y = 7.5 - 1.0 * i;
		if (i >= 2)
		{
			p.x = 4.0 + 0.1 * (i - 2);
			p.y = 7.5 - 1.0 * (i - 2);
		}
		setPropPosition(c[i], p);
		propDynamic(c[i]);
	}' '	calculateEnvPhysic(0, 1.0);
	if (frames == 300)
	{
		for (i = 0; i < 7; i++)
		{
			getPropPosition(c[i], p);
			sprintf(s, "%d at %.2f %.2f %.2f", i, p.x, p.y, p.z);
			debug(s);
		}
		restoreBaseAdded();
	}' | sed 's/^int frames;/int frames;\nint i;\nint c[7];/' >"$dir/stack.kss"
play "$dir/scene.zor" --script "$dir/stack.kss" --frames 300 --size 160x100
expect 0 "compiled yes
variables 8 structures 0 functions 3
0: 0 at -4.00 7.50 0.00
1: 1 at -4.00 6.50 0.00
2: 2 at 4.00 7.50 0.00
3: 3 at 4.10 6.50 0.00
4: 4 at 4.20 5.50 0.00
5: 5 at 4.30 4.50 0.00
6: 6 at 4.40 3.50 0.00
frames 300
restored yes"
;;
esac
echo "$what $group: ok"
