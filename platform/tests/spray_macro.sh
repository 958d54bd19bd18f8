#!/usr/bin/env bash
# Spray painting through `kestomar macro run` on a real mesh and a real photograph: libcgal-demo's
# elephant (scaled by 8), mapped by its x and y over its box, textured with assimp-testmodels'
# TheThing reference photograph (model convert --textures writes the scene); the spray mode on, a
# drag of three frames over the body with the left button, then three Command-Z steps (each
# followed by a frame without the keys: a held Command-Z repeats only every 15 frames). The view
# before is taken after a dab of opacity 0, which changes no pixel but leaves the faces it
# reached marked as the brush marks them, as the drag does. The view
# after the drag differs from the view before only near the path; after the undo steps it is the
# view before, pixel for pixel. Then, with a cube added: the mapping and texture projections from
# the cube onto the elephant (276, 271), the texture cache clearing (16777) and the elephant's
# snapshot (TAG_SNAPSHOT_OBJECT 1): its file and its texture, the scene's second. The third
# argument picks the group: spray (the drag, its views and the undo steps) or projections (after
# the dab, from the cube), each its own CTest test.
set -uo pipefail
kestomar=$1 dir=$2 group=$3
fail() { echo "spray macro: $*"; exit 1; }
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
photo=/usr/share/assimp/models/Ogre/TheThing/Reference.JPG
[ -f "$photo" ] || fail "no assimp-testmodels photograph"
# The projections walk every texel of the elephant's faces that the cube's faces reach: they
# take the photograph at half its size, which their checks do not depend on.
if [ "$group" = projections ]; then
  convert "$photo" -resize 50% skin.jpg || fail "the photograph was not resized"
else
  cp "$photo" skin.jpg
fi
tar -xzf /usr/share/doc/libcgal-dev/data.tar.gz --occurrence data/meshes/elephant.off || fail "no libcgal-demo archive"
# The OFF file as an OBJ with a mapping from the positions (u along x, v along y over the box).
awk 'NF == 0 { next } { n++ } n == 1 { next } n == 2 { nv = $1; next }
     n <= 2 + nv { x[n - 2] = $1 * 8; y[n - 2] = $2 * 8; z[n - 2] = $3 * 8; next }
     { f[++k] = ($2 + 1) " " ($3 + 1) " " ($4 + 1) }
     END {
       x0 = x1 = x[1]; y0 = y1 = y[1]
       for (i = 1; i <= nv; i++) { if (x[i] < x0) x0 = x[i]; if (x[i] > x1) x1 = x[i]; if (y[i] < y0) y0 = y[i]; if (y[i] > y1) y1 = y[i] }
       print "mtllib elephant.mtl"; print "g elephant"
       for (i = 1; i <= nv; i++) printf "v %.5f %.5f %.5f\n", x[i], y[i], z[i]
       for (i = 1; i <= nv; i++) printf "vt %.6f %.6f\n", (x[i] - x0) / (x1 - x0), (y[i] - y0) / (y1 - y0)
       print "usemtl skin"
       for (j = 1; j <= k; j++) { split(f[j], a, " "); print "f", a[1] "/" a[1], a[2] "/" a[2], a[3] "/" a[3] }
     }' data/meshes/elephant.off >elephant.obj || fail "the OBJ was not written"
printf 'newmtl skin\nmap_Kd skin.jpg\n' >elephant.mtl
"$kestomar" model convert elephant.obj elephant.zor --textures >/dev/null || fail "elephant.obj did not convert"
"$kestomar" scene info elephant.zor | grep -qx 'textures 1' || fail "no texture in the scene"
# The dab of opacity 0, which marks the faces it reached.
dab() {
  cat <<MAC
@select world 0
@set CARTOONTAG 0
@set SPRAY_MANIA 1
@set SPRAY_WIDTH 24
@set SPRAY_OPACITY 0
@mouse 440 450
@button down
@frame 1
@button up
@mouse 700 700
@set SPRAY_OPACITY 1
@frame 2
MAC
}
case "$group" in
spray)
  { dab; cat <<MAC
@shot $dir/before.png
@mouse 440 450
@button down
@frame 1
@mouse 490 440
@frame 1
@mouse 540 430
@frame 1
@button up
@mouse 700 700
@frame 2
@shot $dir/painted.png
@keys command z
@frame 2
@keys command z
@frame 2
@keys command z
@frame 2
@shot $dir/undone.png
MAC
  } >spray.mac ;;
projections)
  { dab; cat <<MAC
@set SPRAY_MANIA 0
@command idm_addcube:
@select world 1
@select world 0
@command 276
@command 271
@command 16777
@set TAG_SNAPSHOT_OBJECT 1
@frame 1
MAC
  } >spray.mac ;;
*) echo "spray_macro.sh: unknown group '$group'"; exit 2 ;;
esac
"$kestomar" macro run elephant.zor spray.mac out.zor >out.txt 2>err.txt || fail "exit status $?: $(cat out.txt err.txt)"
out=$(cat out.txt)
grep -qx 'failed 0' <<<"$out" || fail "a line failed: $out"
grep -q 'Spraymania\|SprayUndoAll' err.txt && fail "a stand-in ran: $(cat err.txt)"
if [ "$group" = spray ]; then
for p in before painted undone; do [ -s "$p.png" ] || fail "no $p.png"; done
# The painted pixels: many, and all within the path's box widened by the brush on the screen.
changed=$(compare -metric AE before.png painted.png null: 2>&1)
[ "${changed%%.*}" -gt 300 ] 2>/dev/null || fail "the drag changed $changed pixels"
box=$(compare before.png painted.png -compose src -highlight-color white -lowlight-color black diff.png 2>/dev/null; \
      convert diff.png -threshold 50% -trim -format '%X %Y %w %h' info: | tr -d '+')
read -r bx by bw bh <<<"$box"
awk -v x="$bx" -v y="$by" -v w="$bw" -v h="$bh" \
  'BEGIN { exit !(x >= 340 && y >= 330 && x + w <= 640 && y + h <= 550) }' || fail "changes outside the path: $box"
# Three undo steps give the first view back.
same=$(compare -metric AE before.png undone.png null: 2>&1)
[ "${same%%.*}" = 0 ] || fail "after the undo $same pixels differ"
echo "1 passed, 0 failed"
exit 0
fi
# The projections onto the elephant from the cube, the cache clearing, the elephant's snapshot.
for t in 'tooltip: MAPPING PROJECTION' 'tooltip: TEXTURE PROJECTION' 'message: Texture cache of [0-9.]* Mo deleted.'; do
  grep -q "$t" <<<"$out" || fail "no '$t': $out"
done
ls xdg/QVX/Kestomar/shot\(*\).png >/dev/null 2>&1 || fail "no snapshot file"
"$kestomar" scene info out.zor | grep -qx 'textures 2' || fail "scene info: $("$kestomar" scene info out.zor)"
echo "1 passed, 0 failed"
