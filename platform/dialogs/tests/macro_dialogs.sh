#!/usr/bin/env bash
# The scene dialogs through `kestomar macro run` (data/scenefiles.mac, @DIR@ the scratch folder):
# the files each save wrote or kept (`kestomar scene info`), the scene counts after the new scene
# and the loads, and the view's shot after the load against the empty scene's; the movie dialog;
# the export launchers.
# Arguments: the kestomar executable, the folder of the macro file, a scratch folder.
set -uo pipefail
kestomar=$1 data=$2 dir=$3
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1
fail() { echo "FAIL: $*"; exit 1; }
sed "s|@DIR@|$dir|g" "$data/scenefiles.mac" >"$dir/scenefiles.mac"
"$kestomar" macro run - "$dir/scenefiles.mac" "$dir/out.zor" >"$dir/out" 2>"$dir/err" || fail "macro run: $(cat "$dir/out")"
world() { "$kestomar" scene info "$1" | grep '^world ' | cut -d' ' -f2; }
[ -f "$dir/a.zor" ] || fail "a.zor was not written"
[ "$(world "$dir/a.zor")" = 1 ] || fail "a.zor holds $(world "$dir/a.zor") objects: the cancelled save wrote it"
[ "$(world "$dir/b.zor")" = 3 ] || fail "b.zor holds $(world "$dir/b.zor") objects: the overwrite did not write it"
[ ! -e "$dir/b.zor.zor" ] || fail "b.zor.zor written"
# The three prints: after the new scene, after the load, after the cancelled and failed loads.
mapfile -t counts < <(grep '^world ' "$dir/out" | head -3 | cut -d' ' -f2)
[ "${counts[*]}" = "0 3 3" ] || fail "world counts ${counts[*]}, expected 0 3 3"
# The loaded scene's cubes change the view.
changed=$(compare -metric AE "$dir/empty.png" "$dir/loaded.png" null: 2>&1)
[ "${changed%% *}" -gt 1000 ] 2>/dev/null || fail "the loaded view differs from the empty one in ${changed} pixels"
# The movie dialog: the movie it wrote reads back, three frames of the photographs' size.
"$kestomar" macro run - "$data/movie.mac" >"$dir/movie.out" 2>"$dir/movie.err" || fail "movie macro: $(cat "$dir/movie.out")"
info=$("$kestomar" movie info "$dir/xdg/QVX/Kestomar/Movies/photos.movie") || fail "movie info refused the movie"
grep -q "frames 3" <<<"$info" || fail "movie info: $info"
grep -q "size 323 256" <<<"$info" || fail "movie info: $info"
# The export launchers (data/exports.mac): refused on the empty scene, the cube's OBJ file written
# under the name answered, the cancelled ERL export writing nothing.
sed "s|@DIR@|$dir/exports|g" "$data/exports.mac" >"$dir/exports.mac"
mkdir -p "$dir/exports"
"$kestomar" macro run - "$dir/exports.mac" >"$dir/exports.out" 2>"$dir/exports.err" || fail "exports macro: $(cat "$dir/exports.out")"
grep -qx "line 4: message: There is nothing to do with your selection." "$dir/exports.out" || fail "no refusal on the empty scene"
[ "$(grep -c '^v ' "$dir/exports/cube.obj")" -ge 8 ] || fail "the cube's OBJ file was not written"
[ "$(ls "$dir/exports")" = cube.obj ] || fail "the exports wrote $(ls "$dir/exports")"
echo "1 passed, 0 failed"
