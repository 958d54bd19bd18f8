#!/usr/bin/env bash
# A table of (command, recorded line) pairs: each command run from its fixture, and its recorded
# line typed from the same fixture, must leave scenes that save to the same bytes and logs that
# hold the same lines. The table (editor/tests/data/pairs/*.pairs):
#   [NAME]                 a fixture named NAME begins; the lines up to "[pairs]" build it
#   [pairs]                the pairs of that fixture follow, one a line:
#   DIRECTIVE ; ... | LINE ; ...  the command side's directives and the lines it records, typed
#                          on the other side (";" between them)
# Both sides run in one `kestomar macro run`, the command side's pairs first, every pair from @fresh.
# A fourth argument I/N runs the table's pairs I, I + N, I + 2N... only (its shard I of N: the
# table's comment line "# ctest shards: N" has CMake make N tests of it, which run side by side).
set -uo pipefail
kestomar=$1 table=$2 dir=$3 shard=${4:-1/1}
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
awk -v a="$dir/command.mac" -v b="$dir/line.mac" -v names="$dir/names" -v shared="$dir/shared" -v shard="$shard" '
  BEGIN { split(shard, s, "/"); first = s[1] - 1; every = s[2] }
  /^[ \t]*(#|$)/ { next }
  /^\[pairs\]/ { inpairs = 1; next }
  /^\[/ { inpairs = 0; nf = 0; fixture = $0; next }
  !inpairs { f[nf++] = $0; next }
  {
    split($0, sides, "|")
    if (n_all++ % every != first) next
    k = n_all  # the pair number in the table
    line = sides[2]; sub(/^[ \t]+/, "", line); sub(/[ \t]+$/, "", line)
    print k " " fixture " " $0 > names
    # An empty line side only imports its fixture: it runs once a fixture, its pairs share it.
    key = fixture; for (i = 0; i < nf; i++) key = key "\n" f[i]
    if (line == "" && key in empty) { print k " " empty[key] > shared; side_end = 1 }
    else { side_end = 2; if (line == "") empty[key] = k }
    for (side = 0; side < side_end; side++) {
      out = side ? b : a
      print "@fresh" > out
      for (i = 0; i < nf; i++) print f[i] > out
      if (side) { n = split(line, t, ";"); for (i = 1; i <= n; i++) { x = t[i]; sub(/^[ \t]+/, "", x); sub(/[ \t]+$/, "", x); print x > out } }
      else { n = split(sides[1], d, ";"); for (i = 1; i <= n; i++) { x = d[i]; sub(/^[ \t]+/, "", x); sub(/[ \t]+$/, "", x); print x > out } }
      print "@log" > out
      print "@digest " k > out
    }
  }' "$table"
cat "$dir/command.mac" "$dir/line.mac" >"$dir/both.mac"
"$kestomar" macro run - "$dir/both.mac" >"$dir/both.out" 2>"$dir/both.err"
# Each pair's log lines and digest; the command side's end with its last pair's digest.
# A pair whose line side was shared takes that side's lines under its own number.
pairs=$(wc -l <"$dir/names")
touch "$dir/shared"
awk -v pairs="$pairs" -v a="$dir/command.kept" -v b="$dir/line.kept" -v names="$dir/names" -v shared="$dir/shared" '
  BEGIN { while ((getline x < shared) > 0) { split(x, r, " "); from[r[1]] = r[2] } }
  /^(digest [^ ]+ |log [0-9]+: )/ {
    if (n < pairs) print > a
    else if (/^digest /) { block[$2] = held; dline[$2] = $0; held = "" }
    else held = held $0 "\n"
  }
  /^digest / { n++ }
  END {
    while ((getline x < names) > 0) {
      split(x, r, " "); k = r[1]; src = (k in from) ? from[k] : k
      if (!(src in dline)) continue
      d = dline[src]; sub(/^digest [^ ]+ /, "digest " k " ", d)
      printf "%s%s\n", block[src], d > b
    }
  }' "$dir/both.out"
for side in command line; do
  if ! grep -q '^digest ' "$dir/$side.kept" 2>/dev/null; then echo "macro pairs: the $side side printed no digest"; cat "$dir/both.out"; exit 1; fi
done
# A line the interpreter does not know leaves the scene as it was: no pair of its stands.
if grep -E '^line [0-9]+: (failed|refused|bad directive): ' "$dir/both.out"; then
  echo "macro pairs: a line or directive did not run"; exit 1
fi
if ! cmp -s "$dir/command.kept" "$dir/line.kept"; then
  echo "macro pairs: the command and its line differ (pair numbers: $dir/names)"
  diff "$dir/command.kept" "$dir/line.kept" | head -40
  for k in $(diff <(grep '^digest' "$dir/command.kept") <(grep '^digest' "$dir/line.kept") | awk '/^< digest/ {print $3}'); do
    grep "^$k " "$dir/names"
  done
  exit 1
fi
grep -c '^digest ' "$dir/command.kept" | sed 's/$/ pairs agree/'
