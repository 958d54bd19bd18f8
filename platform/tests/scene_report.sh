#!/usr/bin/env bash
# `kestomar scene report`: a scene made by `macro run` whose script quotes pictures made by
# ImageMagick (one in a sub-folder), a text that is no file and a name leading outside the scene's
# folder; the reports beside the scene, the release folder with the scene as gameprod.zor and
# the quoted files, a report that cannot be written, and the refused command lines.
set -uo pipefail
kestomar=$1 dir=$2
rm -rf "$dir" && mkdir -p "$dir/game/tex"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
fail() { echo "scene report: $*"; exit 1; }
report() { out=$("$kestomar" scene report "$@" 2>"$dir/stderr"); status=$?; }

printf '@command idm_addcube:\n' >"$dir/make.mac"
"$kestomar" macro run - "$dir/make.mac" "$dir/plain.zor" >/dev/null 2>&1 || fail "macro run made no scene"
convert -size 256x256 gradient:red-blue "$dir/game/b.png" || fail "convert"
convert -size 16x16 xc:green "$dir/game/tex/c.jpg" || fail "convert"
printf 'outside' >"$dir/escape.png"
cat >"$dir/quoting.kss" <<'SCRIPT'
int n;
void OPEN()
{
	n = 0;
	debug("b.png");
}
void LOOP()
{
	n = n + 1;
	if (n == 1) debug("tex/c.jpg");
	if (n == 2) debug("../escape.png");
	if (n == 3) debug("a message");
}
void CLOSE()
{
}
SCRIPT
"$kestomar" script play "$dir/plain.zor" --script "$dir/quoting.kss" --frames 0 --save "$dir/game/castle.zor" \
  >/dev/null 2>&1 || fail "script play wrote no scene"

# The reports alone.
report "$dir/game/castle.zor"
[ "$status" = 0 ] || { cat "$dir/stderr"; fail "exit status $status"; }
[ "$out" = "report $dir/game/castle.zor.txt
includes $dir/game/castle.zor.files.txt
copied 0" ] || fail "printed: $out"
[ ! -e "$dir/game/Release" ] || fail "a report without --release made Release"
grep -q "^# File: $dir/game/castle.zor\$" "$dir/game/castle.zor.txt" || fail "scene report: $(cat "$dir/game/castle.zor.txt")"
grep -q "^	# Number of World: 1\$" "$dir/game/castle.zor.txt" || fail "no world count"
want=$(printf 'b.png\ntex/c.jpg\n../escape.png')
[ "$(grep -P '^\t[^\t]' "$dir/game/castle.zor.files.txt" | tr -d '\t')" = "$want" ] || fail "includes: $(cat "$dir/game/castle.zor.files.txt")"

# Release, the script played three frames first (its output comes first).
report "$dir/game/castle.zor" --frames 3 --release
[ "$status" = 0 ] || { cat "$dir/stderr"; fail "release: exit status $status"; }
[ "$(echo "$out" | grep -v '^[0-9]*: ')" = "Do not forget to play the script before Release.
report $dir/game/castle.zor.txt
includes $dir/game/castle.zor.files.txt
copied 3" ] || fail "release printed: $out"
grep -q "'../escape.png' leads outside Release: not copied" "$dir/stderr" || fail "no word on the refused name"
cmp -s "$dir/game/castle.zor" "$dir/game/Release/gameprod.zor" || fail "gameprod.zor differs"
cmp -s "$dir/game/b.png" "$dir/game/Release/b.png" || fail "b.png differs"
cmp -s "$dir/game/tex/c.jpg" "$dir/game/Release/tex/c.jpg" || fail "tex/c.jpg differs"
[ "$(find "$dir/game/Release" -type f | wc -l)" = 3 ] || fail "Release holds $(find "$dir/game/Release" -type f)"
[ "$(cat "$dir/escape.png")" = outside ] || fail "the file outside was touched"

# A report that cannot be written: its place is a folder.
rm -f "$dir/game/castle.zor.txt" && mkdir "$dir/game/castle.zor.txt"
report "$dir/game/castle.zor"
[ "$status" = 1 ] || fail "an unwritable report: exit status $status"
grep -q "castle.zor.txt" "$dir/stderr" || fail "no word on the unwritable report: $(cat "$dir/stderr")"

# Refused input and wrong usage.
report "$dir/missing.zor"
[ "$status" = 1 ] && grep -q "cannot read" "$dir/stderr" || fail "a missing scene: exit status $status"
printf 'not a scene' >"$dir/bad.zor"
report "$dir/bad.zor"
[ "$status" = 1 ] || fail "a damaged scene: exit status $status"
for args in "" "--release" "$dir/game/castle.zor --frames" "$dir/game/castle.zor --frames -1" \
  "$dir/game/castle.zor --frames x" "$dir/game/castle.zor --bogus" "$dir/game/castle.zor $dir/plain.zor"; do
  # shellcheck disable=SC2086
  report $args
  [ "$status" = 2 ] || fail "'$args': exit status $status (wanted 2)"
done
echo "scene report: ok"
