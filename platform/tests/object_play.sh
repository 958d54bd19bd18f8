#!/usr/bin/env bash
# Objects from scripts through the command line: `script run` of scripts that build meshes vertex
# by vertex, refine, relax, weld, sort and turn quaternions, with every number outside what it
# addresses refused (each check prints its line; a wrong answer leaves it out); `script play` of a
# scan of the libcgal-demo archive copied vertex by vertex and face by face into a new object,
# which keeps the counts and bounds `mesh info` prints, the scene backed up and restored by the
# script. The third argument picks the group (scripts, meshes).
set -uo pipefail
kestomar=$1 dir=$2 group=$3
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
what="object scripts"
# shellcheck source=play_common.sh
source "$(dirname "$0")/play_common.sh"
run() { out=$("$kestomar" script run "$@" 2>"$dir/stderr"); status=$?; }

case "$group" in
scripts)

cat >"$dir/build.kss" <<'SCRIPT'
int n;
int m;
int k;
vector v;
vector w;
float fu;
float fv;
void OPEN()
{
	n = newObject(3, 1);
	if (n == 0 && selectObject(n) == 0) debug("made and selected");
	v.x = 0.0; v.y = 0.0; v.z = 0.0;
	setVertex(0, v);
	v.x = 3.0;
	setVertex(1, v);
	v.x = 0.0; v.y = 1.0;
	setVertex(2, v);
	if (setFace(0, 0, 1, 2) == 0) debug("face set");
	if (setFace(0, 0, 1, 3) == -1 && setFace(1, 0, 1, 2) == -1 && getFaceV2(0) == 2) debug("bad indices refused");
	if (getVertex(3, w) == -1 && getVertex(-1, w) == -1 && getNormalFace(1, w) == -1) debug("reads outside refused");
	setIndex(0, 0, 20000);
	if (getIndex(0, 0) == 3616 && setIndex(0, 4, 1) == -1) debug("bone index 3616");
	setFaceRef(0, 300);
	setFaceTexture(0, 40000);
	if (getRef(0) == 44 && getFaceTexture(0) == -25536) debug("ref 44 texture -25536");
	if (selectObject(5) == -1 && getnbVertices() == 3) debug("selection kept");
	setVertexMap(1, 0.25, 0.75);
	getVertexMap(1, "fu", "fv");
	if (fu == 0.25 && fv == 0.75) debug("map read");
	if (newObjectBank3() == -1) debug("bank 3 empty");
	v.x = 5.0; v.y = 6.0; v.z = 7.0;
	setCoo(5.0, 6.0, 7.0);
	setObjectBank3(n);
	k = newObjectBank3();
	addedGetBounds(k, v, w);
	if (k == 1 && v.x == 0.0 && w.x == 3.0) debug("bank copy at the origin");
	m = newSphere(1.0, 8);
	selectObject(m);
	k = getnbFaces();
	if (tesselate() == 0 && getnbFaces() == 4 * k) debug("four times the faces");
	if (initKeys(2000) == -1 && newObject(100000000, 3) == -1 && newSphere(1.0, 1000000) == -1) debug("huge counts refused");
	if (meshLinear(m) == 0 && selectObject(m) == 0 && getnbVertices() < 4 * k) debug("welded");
	if (selectWorldObject(0) == -1 && tesselate() == 0 && getnbFaces() == 16 * k) debug("no world object: the selection kept");
}
void LOOP()
{
}
void CLOSE()
{
}
SCRIPT
run "$dir/build.kss"
expect 0 "0: made and selected
1: face set
2: bad indices refused
3: reads outside refused
4: bone index 3616
5: ref 44 texture -25536
6: selection kept
7: map read
8: bank 3 empty
9: bank copy at the origin
10: four times the faces
11: huge counts refused
12: welded
13: no world object: the selection kept"

cat >"$dir/turn.kss" <<'SCRIPT'
quaternion q;
quaternion a;
quaternion b;
vector v;
matrix m;
int t[3];
float z[3];
void OPEN()
{
	a.s = 1.0; a.x = 2.0; a.y = 3.0; a.z = 4.0;
	quaternionMul(q, 2.0, a);
	if (q.s == 2.0 && q.x == 4.0 && q.z == 8.0) debug("times a float");
	quaternionMul(q, a, 2);
	if (q.s == 2.0 && q.y == 6.0) debug("times an int");
	v.x = 1.0; v.y = 0.0; v.z = 0.0;
	b.s = 0.0; b.x = 0.0; b.y = 1.0; b.z = 0.0;
	quaternionMul(q, v, b);
	if (q.z == 1.0 && q.s == 0.0) debug("a vector as (0, v)");
	quaternionId(q);
	matrixFromQuaternion(m, q);
	if (m.a11 == 1.0 && m.a44 == 1.0 && m.a12 == 0.0 && m.a41 == 0.0) debug("identity matrix");
	if (quaternionDiv(q, q, 0.0) == -1 && q.s == 1.0) debug("division by 0 refused");
	v.x = 3.0; v.y = 0.0; v.z = 4.0;
	if (valuenormalize(v) == 5.0) debug("length 5");
	t[0] = 30; t[1] = 10; t[2] = 20;
	z[0] = 3.0; z[1] = 1.0; z[2] = 2.0;
	bubbleSort("t", "z", 1000);
	if (t[0] == 10 && t[1] == 20 && t[2] == 30 && z[2] == 3.0) debug("sorted");
	quaternionMul(q, m, a);
}
void LOOP()
{
}
void CLOSE()
{
}
SCRIPT
run "$dir/turn.kss"
expect 1 "0: times a float
1: times an int
2: a vector as (0, v)
3: identity matrix
4: division by 0 refused
5: length 5
6: sorted"
grep -q "run-time error in quaternionMul: only must be quaternions." "$dir/stderr" || fail "no quaternionMul error: $(cat "$dir/stderr")"
;;

meshes)

tar -xzf /usr/share/doc/libcgal-dev/data.tar.gz --occurrence -C "$dir" data/meshes/elephant.off || fail "no libcgal-demo archive"
"$kestomar" model convert "$dir/data/meshes/elephant.off" "$dir/elephant.zor" >/dev/null 2>&1 || fail "model convert made no scene"
"$kestomar" model convert "$dir/data/meshes/elephant.off" "$dir/elephant.rec" >/dev/null 2>&1 || fail "model convert made no record"
info=$("$kestomar" mesh info "$dir/elephant.rec")
counts=$(echo "$info" | grep -E '^(vertices|faces) ')
bounds=$(echo "$info" | sed -n 's/^bounds //p')
[ "$counts" = "vertices 2775
faces 5558" ] || fail "mesh info printed $info"
read -r x0 y0 z0 x1 y1 z1 <<<"$bounds"
# Each bound printed by mesh info, to its last printed digit.
near() { awk -v v="$1" -v a="$2" 'BEGIN { printf "\tif (%s > %.7f) if (%s < %.7f) k = k + 1;\n", v, a - 0.0000006, v, a + 0.0000006 }'; }
test_bounds=""
for pair in "m2.x $x0" "m2.y $y0" "m2.z $z0" "x2.x $x1" "x2.y $y1" "x2.z $z1"; do
  read -r var value <<<"$pair"
  test_bounds="$test_bounds$(near "$var" "$value")
"
done
cat >"$dir/copy.kss" <<SCRIPT
int n;
int nv;
int nf;
int i;
int a;
int b;
int c;
int k;
vector v;
vector m1;
vector x1;
vector m2;
vector x2;
void OPEN()
{
	backupSceneData();
	selectWorldObject(0);
	nv = getnbVertices();
	nf = getnbFaces();
	n = newObject(nv, nf);
	for (i = 0; i < nv; i++)
	{
		selectWorldObject(0);
		getVertex(i, v);
		selectObject(n);
		setVertex(i, v);
	}
	for (i = 0; i < nf; i++)
	{
		selectWorldObject(0);
		a = getFaceV0(i);
		b = getFaceV1(i);
		c = getFaceV2(i);
		selectObject(n);
		setFace(i, a, b, c);
	}
	selectObject(n);
	prepareObject();
	if (getnbVertices() == 2775 && getnbFaces() == 5558) debug("the counts of mesh info");
	worldGetBaseBounds(0, m1, x1);
	addedGetBaseBounds(n, m2, x2);
	if (m1.x == m2.x && m1.y == m2.y && m1.z == m2.z && x1.x == x2.x && x1.y == x2.y && x1.z == x2.z) debug("the bounds of the scan");
	k = 0;
${test_bounds}	if (k == 6) debug("the bounds of mesh info");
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
play "$dir/elephant.zor" --script "$dir/copy.kss" --frames 2
expect 0 "compiled yes
variables 13 structures 0 functions 3
0: the counts of mesh info
1: the bounds of the scan
2: the bounds of mesh info
frames 2
restored yes"
;;
esac
echo "$what $group: ok"
