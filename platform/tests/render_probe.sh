#!/usr/bin/env bash
# `kestomar render probe` on a one-cube scene made by `macro run`: the probe texture is 2,048 x
# 2,048 and its cross 3n x 4n with the six cells beside the cross transparent black and its
# tiles opaque; the reflection has the capture surface's size; the refusals and their statuses.
# Arguments: the kestomar executable, a scratch folder.
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null MAGICK_THREAD_LIMIT=1 OMP_NUM_THREADS=1
fail() { echo "FAIL: $*"; exit 1; }

printf 'ADD CUBE 1 1 1\n' > cube.mac
"$kestomar" macro run - cube.mac cube.zor > m.txt 2>&1 || fail "macro run: $(cat m.txt)"

"$kestomar" render probe cube.zor 3 0 0 probe.png --cross cross.png > p.txt 2> p.err || fail "probe: $(cat p.err)"
read -r _ cw ch < <(grep '^cross ' p.txt)
n=$((cw / 3))
[ "$cw" -gt 0 ] && [ "$ch" -eq $((4 * n)) ] || fail "cross $cw x $ch"
grep -qx "size 2048 2048" p.txt || fail "probe size: $(cat p.txt)"
[ "$(identify -format '%w %h' probe.png)" = "2048 2048" ] || fail "probe.png is not 2048 x 2048"
[ "$(identify -format '%w %h' cross.png)" = "$cw $ch" ] || fail "cross.png is not $cw x $ch"
# The cells beside the middle column in rows 0, 2 and 3: nothing at all; the tiles opaque. The
# cross is read once and cut into its twelve n x n cells, row by row (cell x, y is number 3y + x):
# each cell's channels' maxima, one line each, and each cell's lowest alpha.
maxima=() alphas=()
mapfile -t maxima < <(convert cross.png -crop "${n}x${n}" +repage -separate -format "%[fx:maxima]\n" info:)
mapfile -t alphas < <(convert cross.png -crop "${n}x${n}" +repage -alpha extract -format "%[fx:minima]\n" info:)
[ ${#alphas[@]} = 12 ] && [ $((${#maxima[@]} % 12)) = 0 ] && [ ${#maxima[@]} -gt 0 ] ||
  fail "the cross is not 3 x 4 cells of $n (${#maxima[@]} channel maxima, ${#alphas[@]} alpha minima)"
channels=$((${#maxima[@]} / 12))
for cell in "0 0" "2 0" "0 2" "2 2" "0 3" "2 3"; do
  read -r cx cy <<< "$cell"
  for ((c = 0; c < channels; c++)); do
    max=${maxima[$(((cy * 3 + cx) * channels + c))]}
    [ "$max" = 0 ] || fail "cell $cell is not zero ($max)"
  done
done
for cell in "1 0" "0 1" "1 1" "2 1" "1 2" "1 3"; do
  read -r cx cy <<< "$cell"
  a=${alphas[$((cy * 3 + cx))]}
  [ "$a" = 1 ] || fail "tile $cell is not opaque ($a)"
done

"$kestomar" render probe cube.zor 3 0 0 refl.png --reflection -1 0 0 > r.txt 2> r.err || fail "reflection: $(cat r.err)"
grep -qx "size $n $n" r.txt || fail "reflection size: $(cat r.txt) (surface $n)"
grep -q '^cross' r.txt && fail "a reflection prints a cross"

# Refusals: 1 for an unreadable or damaged scene and a zero direction, 2 for wrong usage.
status=0; "$kestomar" render probe missing.zor 0 0 0 x.png 2> e.txt || status=$?
[ "$status" -eq 1 ] && grep -q "cannot read missing.zor" e.txt || fail "missing scene: $status $(cat e.txt)"
head -c 500 cube.zor > cut.zor
status=0; "$kestomar" render probe cut.zor 0 0 0 x.png 2> e.txt || status=$?
[ "$status" -eq 1 ] && [ ! -e x.png ] || fail "damaged scene: $status $(cat e.txt)"
status=0; "$kestomar" render probe cube.zor 0 0 0 x.png --reflection 0 0 0 2> e.txt || status=$?
[ "$status" -eq 1 ] || fail "zero direction: $status"
for args in "cube.zor 0 0" "cube.zor 0 x 0 x.png" "cube.zor 0 0 0 x.png --cross" \
            "cube.zor 0 0 0 x.png --reflection 1 0 0 --cross c.png" "cube.zor 0 0 0 x.png --what"; do
  status=0; "$kestomar" render probe $args 2> e.txt || status=$?
  [ "$status" -eq 2 ] || fail "usage '$args': $status"
done
[ ! -e x.png ] || fail "a refused run wrote x.png"
echo ok
