#!/usr/bin/env bash
# One macro file of editor/tests/data/macros run by `kestomar macro run` on an empty scene: its
# printed lines against NAME.expected (the scratch folder written @DIR@), the exit status against
# the file's "failed" count, the counts against `kestomar scene info` on the saved scene, and a
# second run writing the same bytes.
set -uo pipefail
kestomar=$1 macro=$2 dir=$3
expected="${macro%.mac}.expected"
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
# Relative paths of the macro (its shots) are the caller's folder's: the scratch folder.
cd "$dir" || exit 1
"$kestomar" macro run - "$macro" "$dir/out.zor" >"$dir/stdout" 2>"$dir/stderr"
status=$?
sed "s|$dir|@DIR@|g" "$dir/stdout" >"$dir/got"
if ! diff -u "$expected" "$dir/got"; then echo "macro run: the printed lines differ from $expected"; exit 1; fi
failed=$(grep '^failed ' "$dir/stdout" | tail -1 | cut -d' ' -f2)
want=0; [ "$failed" != 0 ] && want=1
if [ "$status" != "$want" ]; then echo "macro run: exit status $status with failed $failed"; cat "$dir/stderr"; exit 1; fi
"$kestomar" scene info "$dir/out.zor" >"$dir/info" || { echo "scene info refused the saved scene"; exit 1; }
for key in world added vertices faces lights textures; do
  a=$(grep "^$key " "$dir/stdout" | tail -1 | cut -d' ' -f2)
  b=$(grep "^$key " "$dir/info" | cut -d' ' -f2)
  if [ "$a" != "$b" ]; then echo "macro run: $key $a, scene info: $key $b"; exit 1; fi
done
cp "$dir/out.zor" "$dir/first.zor"
"$kestomar" macro run - "$macro" "$dir/out.zor" >"$dir/stdout2" 2>/dev/null
cmp "$dir/stdout" "$dir/stdout2" || { echo "macro run: a second run printed other lines"; exit 1; }
cmp "$dir/first.zor" "$dir/out.zor" || { echo "macro run: a second run wrote other bytes"; exit 1; }
echo "1 passed, 0 failed"
