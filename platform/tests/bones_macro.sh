#!/usr/bin/env bash
# Skeleton editing through `kestomar macro run` on a real mesh: libcgal-demo's man as world object
# 0 of a scene, faces selected by their normal, then the "Bones Edit" presses of New Pivot, the
# automatic pivots and links, the nearest-node attribution and Convert to Tree: the saved scene
# holds one tree of 1 + 2 + 4 bones. A title no panel has is a bad directive.
set -uo pipefail
kestomar=$1 dir=$2
fail() { echo "bones macro: $*"; exit 1; }
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
tar -xzf /usr/share/doc/libcgal-dev/data.tar.gz data/meshes/man.off || fail "no libcgal-demo archive"
"$kestomar" model convert data/meshes/man.off man.zor >/dev/null || fail "man.off did not convert"
cat >bones.mac <<'MAC'
@select world 0
@command 15678
@panel "Bones Edit" 2305
@set SELECTED_TEMP_NODE 0
@panel "Bones Edit" 16897
@panel "Bones Edit" 17152
@panel "Bones Edit" 14082
@panel "Bones Edit" 4096
@panel "Bones Edit" 2305
@panel "Nowhere" 2305
MAC
"$kestomar" macro run man.zor bones.mac out.zor >out.txt 2>err.txt
status=$?
[ "$status" = 1 ] || fail "exit status $status (want 1 for the bad directive)"
out=$(cat out.txt)
grep -qx 'line 10: bad directive: @panel "Nowhere" 2305' <<<"$out" || fail "no bad directive line: $out"
grep -q 'message' <<<"$out" && fail "a press showed a message: $out"
grep -qx 'failed 1' <<<"$out" || fail "failed count: $out"
info=$("$kestomar" scene info out.zor) || fail "scene info refused the saved scene"
grep -qx 'trees 1' <<<"$info" || fail "trees: $info"
grep -qx 'bones 7' <<<"$info" || fail "bones: $info"
grep -qx 'world 1' <<<"$info" || fail "world: $info"
echo "1 passed, 0 failed"
