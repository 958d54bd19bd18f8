#!/usr/bin/env bash
# Virtual objects through `kestomar macro run`: a second scene holding a cube (second.zor) beside
# an empty scene (first.zor); on first.zor an added cube made a reference to the second scene's
# cube through the "Virtualize" browser (its path answered), the referent scene loaded by the
# frames, then the reference copied into a bank and the replicate history and replaced by its
# box (the 8 corners of a cube), then by the approximation of its voxel remesh; each proxy keeps
# the reference, so the next one finds the referent, and undo gives the box back.
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
fail() { echo "FAIL: $*"; exit 1; }
printf '@command idm_addcube:\n' >second.mac
"$kestomar" macro run - second.mac "$dir/second.zor" >/dev/null 2>&1 || fail "the second scene was not made"
printf '@print\n' >first.mac
"$kestomar" macro run - first.mac "$dir/first.zor" >/dev/null 2>&1 || fail "the first scene was not made"
cat >virtual.mac <<EOF
@command idm_addcube:
@select world 0
@command 378
@select added 0
@answer $dir/second.zor
@answer ok
@command idm_virtualobjectload:
@frame 4
@command idm_vo_get1:
@command idm_vo_rep:
@command idm_vo_box:
@print
@command idm_vo_approx:
@print
@command 40086
@print
EOF
"$kestomar" macro run "$dir/first.zor" virtual.mac "$dir/out.zor" >out 2>err || fail "macro run: $(cat out err)"
grep -q "message" out && fail "a command refused: $(grep message out)"
mapfile -t vertices < <(grep '^vertices ' out | cut -d' ' -f2)
[ "${vertices[0]}" = 8 ] || fail "the box proxy has ${vertices[0]} vertices"
[ "${vertices[1]}" -gt 100 ] 2>/dev/null || fail "the approximation has ${vertices[1]} vertices"
[ "${vertices[2]}" = 8 ] || fail "the undo left ${vertices[2]} vertices"
echo "1 passed, 0 failed"
