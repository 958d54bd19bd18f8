#!/usr/bin/env bash
# `kestomar script play` of the scripts' 2D physics on a new empty scene: the worlds and their
# bodies (numbering, outlines, the base frame, the world values), the joints of the joint sets, a
# stack of boxes that settles and sleeps and a free collision that keeps its momentum (the stack
# of bench/bench_physics2d.cpp, which Box2D also puts to sleep standing); the refusals are
# scriptlib/tests/test_physics_2d.cpp's. The third argument picks one group (worlds, joints,
# motion), each its own CTest test.
set -uo pipefail
kestomar=$1 dir=$2 group=$3
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
what="script 2D physics"
# shellcheck source=play_common.sh
source "$(dirname "$0")/play_common.sh"

# A script whose OPEN is $1, printing with debug.
script() {
  cat <<SCRIPT
char s[256];
int i;
int n;
float f;
void OPEN()
{
$1
}
void LOOP()
{
}
void CLOSE()
{
}
SCRIPT
}

# The square of half size 0.5 on the current body, clockwise so that its sides face out.
square='	add(-0.5, 0.5, -0.5, -0.5);
	add(0.5, 0.5, -0.5, 0.5);
	add(0.5, -0.5, 0.5, 0.5);
	add(-0.5, -0.5, 0.5, -0.5);'

case "$group" in
worlds)

# A fresh world steps nothing with 0 iterations; the dynamic table renumbers after a deletion;
# a segment's getters swap the points given; the base frame moves and turns the placements;
# the worlds keep their bodies apart; an unloaded or missing texture traces nothing.
script "	choose2DPhysics(4);
	init2DPhysics();
	setGravity(9.8);
	setDynamicInstance(addDynamicBall(0.5));
	process(1.0);
	sprintf(s, \"still %.3f ball %d R %.3f\", getPropY(), isBall(), getPropR());
	debug(s);
	setIter(4);
	process(0.5);
	sprintf(s, \"fell %.2f\", getPropY());
	debug(s);
	init2DPhysics();
	sprintf(s, \"dynamic %d %d\", addDynamic(), addDynamic());
	debug(s);
	setDynamicInstance(1);
	setPropVel(7, 0, 0);
	delDynamic(0);
	setDynamicInstance(0);
	sprintf(s, \"renumbered %.3f next %d\", getPropVX(), addDynamic());
	debug(s);
	add(0, 0, 1, 0);
	add(0, 0, 0, 1);
	add(0, 1, 1, 1);
	sprintf(s, \"segments %d %.3f %.3f last %.3f %.3f\", getNBSegments(), getSegmentsBaseX1(0), getSegmentsBaseX2(0), getSegmentsBaseY1(99), getSegmentsBaseY1(-3));
	debug(s);
	setDynamicInstance(addDynamic());
	add(0, 0, 3, 4);
	sprintf(s, \"R %.3f ball %d\", getPropR(), isBall());
	debug(s);
	setPropDefault(10, 5, 0);
	setProp(1, 2, 0.5);
	sprintf(s, \"placed %.3f %.3f %.3f\", getPropX(), getPropY(), getPropW());
	debug(s);
	setPropDefault(10, 5, 3.14159265 / 2.0);
	setProp(1, 0, 0);
	sprintf(s, \"quarter %.3f %.3f\", getPropX(), getPropY());
	debug(s);
	setPropDefaultDegrees(0, 0, 90);
	setProp(0, 0, 0);
	sprintf(s, \"degrees %.7f\", getPropW());
	debug(s);
	setPropDefault(0, 0, 0);
	choose2DPhysics(5);
	init2DPhysics();
	sprintf(s, \"world 5 %d\", addStatic());
	debug(s);
	choose2DPhysics(4);
	sprintf(s, \"world 4 %d\", addStatic());
	debug(s);
	setStaticInstance(0);
	sprintf(s, \"sprites %d %d segments %d\", addSprite(3, 0, 0, 1, 1, 4, 1.0), addSprite(448, 0, 0, 1, 1, 4, 1.0), getNBSegments());
	debug(s);
	setDynamicInstance(16383);
	sprintf(s, \"past the count %d\", setStaticInstance(9));
	debug(s);" >"$dir/worlds.kss"
play - --script "$dir/worlds.kss" --frames 1
expect 0 "compiled yes
variables 4 structures 0 functions 3
0: still 0.000 ball 1 R 0.500
1: fell -1.53
2: dynamic 0 1
3: renumbered 7.000 next 1
4: segments 3 1.000 0.000 last 1.000 0.000
5: R 5.000 ball 0
6: placed 11.000 7.000 0.500
7: quarter 10.000 4.000
8: degrees 1.5707964
9: world 5 0
10: world 4 0
11: sprites 0 0 segments 0
12: past the count 0
frames 1
restored yes"
;;

joints)

# Three bodies on a line; joints in set 0 and in set 3; the base frame moves the two-body
# joints' points but not the fixed ones; deletions by bodies, by index and with a body.
script "	choose2DPhysics(3);
	init2DPhysics();
	setDynamicInstance(addDynamic());
	setProp(0, 0, 0);
	setDynamicInstance(addDynamic());
	setProp(4, 0, 0);
	setDynamicInstance(addDynamic());
	setProp(8, 0, 0);
	sprintf(s, \"joints %d %d at %.3f %.3f\", addJoint(0, 1, 2, 3), addPivot(1, 2, 6, 0), getJointX(0), getJointY(0));
	debug(s);
	setPropDefault(10, 0, 0);
	i = addJointFixe(0, 1, 1);
	sprintf(s, \"fixed %d at %.3f %.3f\", i, getJointX(i), getJointY(i));
	debug(s);
	sprintf(s, \"spring %d types %d %d %d %d\", addSpring(0, 2, -6, 0, 5), getJointType(0), getJointType(1), getJointType(2), getJointType(3));
	debug(s);
	sprintf(s, \"spring at %.3f %.3f\", getJointX(3), getJointY(3));
	debug(s);
	setPropDefault(0, 0, 0);
	delJoint(1, 0);
	sprintf(s, \"kept %d\", getNbJoints());
	debug(s);
	delJoint(0, 1);
	sprintf(s, \"removed %d first type %d\", getNbJoints(), getJointType(0));
	debug(s);
	setJointDynamicInstanceObj2(0);
	f = getPropX();
	setJointDynamicInstanceObj1(0);
	sprintf(s, \"pivot bodies %.3f %.3f\", getPropX(), f);
	debug(s);
	setClassJoints(3);
	sprintf(s, \"set 3: %d count %d\", addJointLim(0, 1, 0, 0, 30), getNbJoints());
	debug(s);
	setClassJoints(0);
	delJointFixe(0);
	delJointByIndex(7);
	sprintf(s, \"set 0: %d type %d\", getNbJoints(), getJointType(0));
	debug(s);
	delDynamic(1);
	setClassJoints(3);
	n = getNbJoints();
	setClassJoints(0);
	sprintf(s, \"body 1 gone: set 3 %d set 0 %d\", n, getNbJoints());
	debug(s);
	init2DPhysics();
	sprintf(s, \"emptied %d\", getNbJoints());
	debug(s);" >"$dir/joints.kss"
play - --script "$dir/joints.kss" --frames 1
expect 0 "compiled yes
variables 4 structures 0 functions 3
0: joints 0 1 at 2.000 3.000
1: fixed 2 at 1.000 1.000
2: spring 3 types 1 1 0 2
3: spring at 4.000 0.000
4: kept 4
5: removed 3 first type 1
6: pivot bodies 4.000 8.000
7: set 3: 0 count 1
8: set 0: 2 type 1
9: body 1 gone: set 3 0 set 0 1
10: emptied 0
frames 1
restored yes"
;;

motion)

# Ten unit boxes stacked on a ground line settle and sleep standing within 10 s (600 steps of
# 1/60 s, 8 iterations); two balls without gravity meet head on and part, elastic, keeping their
# momentum (1 x 3 + 2 x -1).
script "	choose2DPhysics(1);
	init2DPhysics();
	setGravity(9.8);
	setIter(8);
	setStaticInstance(addStatic());
	add(100, 0, -100, 0);
	i = 0;
	while (i < 10)
	{
		setDynamicInstance(addDynamic());
$square
		setProp(0, 0.5 + i, 0);
		i = i + 1;
	}
	process(1.0 / 60.0);
	setDynamicInstance(0);
	n = isCollisionsGround() * 10 + isCollisionsObject();
	setDynamicInstance(9);
	sprintf(s, \"first step: bottom %d top %d%d\", n, isCollisionsGround(), isCollisionsObject());
	debug(s);
	i = 1;
	while (i < 600)
	{
		process(1.0 / 60.0);
		i = i + 1;
	}
	n = 0;
	f = 0;
	i = 0;
	while (i < 10)
	{
		setDynamicInstance(i);
		n = n + isStatic();
		if (getPropX() > f) f = getPropX();
		if (-getPropX() > f) f = -getPropX();
		i = i + 1;
	}
	setDynamicInstance(9);
	i = 0;
	if (f < 0.01) i = 1;
	sprintf(s, \"top %.2f asleep %d spread below 0.01 %d\", getPropY(), n, i);
	debug(s);
	choose2DPhysics(2);
	init2DPhysics();
	setIter(8);
	setDynamicInstance(addDynamicBall(0.5));
	setMass(1);
	setProp(-2, 0, 0);
	setPropVel(3, 0, 0);
	setRestitution(1);
	setDynamicInstance(addDynamicBall(0.5));
	setMass(2);
	setProp(2, 0, 0);
	setPropVel(-1, 0, 0);
	setRestitution(1);
	i = 0;
	while (i < 120)
	{
		process(1.0 / 60.0);
		i = i + 1;
	}
	setDynamicInstance(0);
	f = getPropVX();
	sprintf(s, \"a %.3f\", f);
	debug(s);
	setDynamicInstance(1);
	i = 0;
	if (getPropX() > 2) i = 1;
	sprintf(s, \"b %.3f momentum %.3f apart %d\", getPropVX(), f + 2 * getPropVX(), i);
	debug(s);" >"$dir/motion.kss"
play - --script "$dir/motion.kss" --frames 1
expect 0 "compiled yes
variables 4 structures 0 functions 3
0: first step: bottom 11 top 01
1: top 9.50 asleep 10 spread below 0.01 1
2: a -2.333
3: b 1.667 momentum 1.000 apart 1
frames 1
restored yes"
;;

esac
echo "$what $group: ok"
