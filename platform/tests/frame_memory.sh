#!/usr/bin/env bash
# Headless frames release what they take: the peak resident size of a `script play` of 1,000
# frames and of a `macro run` with @frame 1000 stays within 10 % of the same run at 100 frames
# (the frames drawn 64 x 64, so that drawing them costs little; what a frame held does not depend
# on its size). Each run is a child of its own, measured by the kernel's peak of the children.
# Arguments: the kestomar executable, a scratch folder.
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
fail() { echo "frame memory: $*"; exit 1; }
printf 'void OPEN()\n{\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n' >"$dir/empty.kss"
# The peak resident kilobytes of one run of kestomar with the arguments given.
peak() {
  python3 -c 'import resource, subprocess, sys
r = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss if r.returncode == 0 else -r.returncode)' "$kestomar" "$@"
}
compare() {
  local what=$1 few=$2 many=$3
  [ "$few" -gt 0 ] && [ "$many" -gt 0 ] || fail "$what: a run failed ($few, $many)"
  [ $((many * 10)) -le $((few * 11)) ] || fail "$what: $few KB at 100 frames, $many KB at 1,000"
}
compare "script play" "$(peak script play - --script "$dir/empty.kss" --frames 100 --size 64x64)" \
  "$(peak script play - --script "$dir/empty.kss" --frames 1000 --size 64x64)"
printf '@frame 100\n' >"$dir/few.mac"
printf '@frame 1000\n' >"$dir/many.mac"
compare "macro run" "$(peak macro run - "$dir/few.mac" --shot "$dir/few.png" --size 64x64)" \
  "$(peak macro run - "$dir/many.mac" --shot "$dir/many.png" --size 64x64)"
echo "1 passed, 0 failed"
