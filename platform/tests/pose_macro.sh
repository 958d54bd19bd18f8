#!/usr/bin/env bash
# The placing click through `kestomar macro run`: a scene saved by the editor (a floor and a box
# converted to an added object) is loaded, the box becomes the replicate, the placing tool is on
# and three Shift-clicks over the floor pose three copies ("SINGLE"), one undo record each; one
# Command-Z takes the last back. The shots before and after the clicks (pointer away) show the
# copies where the clicks were; they stay in the scratch folder to be looked at. With the "Group
# Single" switch three more copies join one added object; a switch value out of range is a bad
# directive. Arguments: the kestomar executable, a scratch folder.
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1
fail() { echo "pose macro: $*"; exit 1; }
printf 'ADD CUBE 10 0.2 10\nADD CUBE 1 1 1\n@select world 1\nCONVERT TO ADDED\n' >build.mac
"$kestomar" macro run - build.mac scene.zor >build.txt 2>&1 || fail "the scene was not built: $(cat build.txt)"
clicks=("380 420" "600 420" "490 465")
# The pointer away over the sky, so that a shot shows the posed copies without the preview.
away() { printf '@mouse 490 150\n@frame 2\n@shot %s\n' "$1"; }
clicks3() {
  # Shift held for the press and for the release, the turn the click is taken on.
  for p in "${clicks[@]}"; do
    printf '@mouse %s\n@frame 1\n@keys shift\n@button left down\n@frame 1\n@keys shift\n@button left up\n@frame 1\n' "$p"
  done
}
# One run: the shot before, three poses, the shot after, one Command-Z, then "Group Single" by its
# switch (a value out of range first: a bad directive) and three more clicks joined in one object.
{
  printf '@camera 0 -8 -8 0 0 0\n@replicate added 0\n@set TOGGLE_POZADDED 1\n'
  away "$dir/before.png"
  clicks3
  away "$dir/posed.png"
  printf '@print\n@keys command z\n@frame 1\n@print\n'
  printf '@set POZADDED_SINGLE 2\n@set POZADDED_SINGLE 1\n@set POZADDED_SELECTMODE 0\n@set TAG_BUMP_TEXTURE 0\n'
  clicks3
} >pose.mac
"$kestomar" macro run scene.zor pose.mac out.zor >out.txt 2>err.txt
[ $? = 1 ] || fail "exit status not 1 after the bad directive: $(cat out.txt err.txt)"
grep -q 'bad directive: @set POZADDED_SINGLE 2' out.txt err.txt || fail "no bad directive: $(cat out.txt err.txt)"
# The counts after the three poses, after the undo and at the end (a floor of 12 faces, the box,
# two copies and one object of three joined copies: one record for the new one, one for each
# copy joined).
counts=$(grep -E '^(added|undo|faces) ' out.txt | tr '\n' ' ')
[ "$counts" = "added 4 faces 60 undo 3 added 3 faces 48 undo 2 added 4 faces 84 undo 5 " ] ||
  fail "counts: $counts"
"$kestomar" scene info out.zor | grep -qx 'added 4' || fail "scene info: $("$kestomar" scene info out.zor)"
"$kestomar" scene extract out.zor SINGLE single.rec >extract.txt || fail "no SINGLE object: $(cat extract.txt)"
grep -qx 'added 1' extract.txt || fail "the first copy is not added object 1: $(cat extract.txt)"
grep -qx 'faces 12' extract.txt || fail "the copy is not the box: $(cat extract.txt)"
"$kestomar" mesh info single.rec | grep -qx 'bounds -0.5 -0.5 -0.5 0.5 0.5 0.5' || fail "the copy's own box: $("$kestomar" mesh info single.rec)"
# Each click's neighbourhood changed between the two shots (a copy stands there), and the
# floor between two clicks did not.
changed() {  # pixels changed by more than 10 % in the 40 x 30 box centred on X Y
  local x=$(($1 - 20)) y=$(($2 - 15))
  convert before.png -crop "40x30+$x+$y" +repage a.png
  convert posed.png -crop "40x30+$x+$y" +repage b.png
  compare -metric AE -fuzz 10% a.png b.png null: 2>&1 | cut -d' ' -f1
}
for p in "${clicks[@]}"; do
  n=$(changed $p)
  [ "${n%.*}" -gt 30 ] || fail "no copy at $p ($n pixels changed)"
done
n=$(changed 300 450)
[ "${n%.*}" -lt 5 ] || fail "the floor beside the copies changed ($n pixels)"
echo "pose macro: ok"
