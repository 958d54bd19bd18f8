#!/usr/bin/env bash
# The scenes that several `script play` tests start from, made once by `kestomar macro run` (a
# CTest fixture) and copied by each test: cubesphere, a cube and a sphere; room, a world cube of
# half size 8 with its faces inward, an added cube of half size 2 (added 1) and an added sphere of
# radius 4 (added 0). Writes the scene KIND to OUT.
set -uo pipefail
kestomar=$1 out=$2 kind=$3
mkdir -p "$(dirname "$out")"
export XDG_DATA_HOME="$(dirname "$out")/xdg-$kind" ALSOFT_DRIVERS=null
case "$kind" in
cubesphere) printf '@command idm_addcube:\n@command idm_addsphere:\n' >"$out.mac" ;;
room)
cat >"$out.mac" <<'MACRO'
@command idm_addcube:
@command 40038
@command 40038
@command idm_addcube:
@select world 1
@command idm_converttoaddedfirst:
@command idm_addsphere:
@select world 1
@command idm_converttoaddedfirst:
MACRO
;;
*) echo "made_scene.sh: unknown scene '$kind'"; exit 2 ;;
esac
rm -f "$out"
"$kestomar" macro run - "$out.mac" "$out" >"$out.txt" 2>&1 || { cat "$out.txt"; echo "macro run made no $kind scene"; exit 1; }
echo "1 passed, 0 failed"
