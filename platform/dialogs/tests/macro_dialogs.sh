#!/usr/bin/env bash
# The scene dialogs through `kestomar macro run` (data/scenefiles.mac, @DIR@ the scratch folder):
# the files each save wrote or kept (`kestomar scene info`) with the backup copy of an overwritten
# file, the scene counts after the new scene and the loads, and the view's shot after the load
# against the empty scene's; the question about changes not saved; the movie dialog; the export
# launchers.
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
# The overwrite kept the file it replaced (two cubes) as the user data folder's backup copy.
[ "$(world "$dir/xdg/QVX/Kestomar/temporary_backup.zor")" = 2 ] || fail "the backup copy is not the overwritten b.zor"
# The three prints: after the new scene, after the load, after the cancelled and failed loads.
mapfile -t counts < <(grep '^world ' "$dir/out" | head -3 | cut -d' ' -f2)
[ "${counts[*]}" = "0 3 3" ] || fail "world counts ${counts[*]}, expected 0 3 3"
# The loaded scene's cubes change the view.
changed=$(compare -metric AE "$dir/empty.png" "$dir/loaded.png" null: 2>&1)
[ "${changed%% *}" -gt 1000 ] 2>/dev/null || fail "the loaded view differs from the empty one in ${changed} pixels"
# Changes not saved (data/unsaved.mac): the load and the quit refused without an answer, the
# Cancel keeping the scene, the Discard loading over it, the Save writing it first (its backup the
# file it replaced), the answered Quit ending the run before its next line.
sed "s|@DIR@|$dir|g" "$data/unsaved.mac" >"$dir/unsaved.mac"
"$kestomar" macro run - "$dir/unsaved.mac" "$dir/unsaved.zor" >"$dir/unsaved.out" 2>"$dir/unsaved.err" && fail "unsaved macro: exit status 0"
grep -qx "line 8: refused: The scene has changes that are not saved: the load was refused." "$dir/unsaved.out" || fail "no refused load: $(cat "$dir/unsaved.out")"
grep -qx "line 24: refused: The scene has changes that are not saved: the quit was refused." "$dir/unsaved.out" || fail "no refused quit"
grep -qx "line 27: stopped: a quit ended the run" "$dir/unsaved.out" || fail "the answered quit did not end the run"
mapfile -t counts < <(grep '^world ' "$dir/unsaved.out" | cut -d' ' -f2)
[ "${counts[*]}" = "2 2 1 2 3 3" ] || fail "unsaved world counts ${counts[*]}, expected 2 2 1 2 3 3"
[ "$(grep -c '^failed ' "$dir/unsaved.out")" = 6 ] || fail "the counts were not printed six times"
[ "$(grep '^failed ' "$dir/unsaved.out" | tail -1)" = "failed 2" ] || fail "the refusals did not count as failed lines"
[ "$(world "$dir/u.zor")" = 2 ] || fail "the Save before the load did not write u.zor"
[ "$(world "$dir/xdg/QVX/Kestomar/temporary_backup.zor")" = 1 ] || fail "the backup copy is not the u.zor the Save replaced"
[ ! -e "$dir/unsaved.zor" ] || fail "a run ended by a quit wrote OUT"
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
