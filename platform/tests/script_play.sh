#!/usr/bin/env bash
# `kestomar script play`: a scene made by `macro run` (a cube and a sphere) played with scripts
# of the shapes a C programmer writes: the script's own output between OPEN and CLOSE, particle
# systems and a thunderbolt the run makes and the stop frees, a LOOP
# that writes past its array (the run stops on the failing line, without CLOSE, the scene as it
# was), a script that does not compile (its errors, nothing written), the scene's own script
# after a save, and the refused command lines. The third argument picks one group of cases
# (scripts, refusals, arguments, files: a script's files beside its scene and the model files its
# generator lines name; stops: scripts that run on, stopped by quit signals), each its own CTest
# test so that they run side by side;
# the fourth names the scene made by made_scene.sh (cubesphere). No check reads a picture: the
# plays draw their frames at 160 x 100 (a few at 320 x 200), but the refused --shot's.
set -uo pipefail
kestomar=$1 dir=$2 group=$3 made=$4
rm -rf "$dir" && mkdir -p "$dir"
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null
what="script play"
# shellcheck source=play_common.sh
source "$(dirname "$0")/play_common.sh"

# The cube and sphere scene of made_scene.sh, made once for every group.
cp "$made" "$dir/scene.zor" || fail "no scene made by made_scene.sh"

case "$group" in
scripts)

cat >"$dir/counting.kss" <<'SCRIPT'
int n;
float sum[4];
struct step
{
	int count;
	float total;
};
struct step s;
int add(int k)
{
	if (k > 2) return k * 2;
	return k;
}
void OPEN()
{
	n = 0;
	debug("open");
}
void LOOP()
{
	int i;
	n = n + 1;
	for (i = 0; i < 4; i++) sum[i] = sum[i] + add(n);
	s.count = n;
	while (s.total < 10.0) s.total = s.total + 2.5;
}
void CLOSE()
{
	if (n == 7 && s.count == 7) debug("seven frames");
	debug("close");
}
SCRIPT
play "$dir/scene.zor" --script "$dir/counting.kss" --frames 7 --size 160x100 --save "$dir/played.zor"
expect 0 "compiled yes
variables 3 structures 1 functions 4
0: open
1: seven frames
2: close
frames 7
restored yes"
[ -s "$dir/played.zor" ] || fail "--save wrote nothing"
[ "$saved" = "saved $dir/played.zor bytes $(stat -c %s "$dir/played.zor")" ] || fail "--save said: $saved"
# The saved scene holds the script, which plays again without --script (60 frames by default).
play "$dir/played.zor" --size 160x100
[ "$status" = 0 ] && grep -qx "frames 60" <<<"$out" && grep -qx "restored yes" <<<"$out" || fail "the saved scene's own script: $out"

# Particle systems in two banks, stepped every frame, and a thunderbolt: alive until CLOSE, gone
# after the stop, the scene as it was.
cat >"$dir/effects.kss" <<'SCRIPT'
int bank;
int k;
int frames;
vector a = {0, 0, 0};
vector b = {0, -10, 0};
void OPEN()
{
	for (bank = 0; bank < 2; bank++)
	{
		petalsSwitchBase(bank * 5);
		petalsInit(3, 1000);
		for (k = 0; k < 50; k++) petalsAddParticule(3, k, 0, 0, 0, -1, 0, 1, 1, 1, 0.5, 0);
	}
	thunderNew(a, b, 0);
}
void LOOP()
{
	frames = frames + 1;
	for (bank = 0; bank < 2; bank++)
	{
		petalsSwitchBase(bank * 5);
		petalsCalculate(3, 0.016);
	}
}
void CLOSE()
{
	petalsSwitchBase(5);
	if (petalsGetNbParticles(3) == 50 && frames == 5) debug("fifty particles after five frames");
	if (thunderNB() == 1) debug("one thunderbolt");
}
SCRIPT
play "$dir/scene.zor" --script "$dir/effects.kss" --frames 5 --size 160x100
expect 0 "compiled yes
variables 5 structures 0 functions 3
0: fifty particles after five frames
1: one thunderbolt
frames 5
restored yes"
;;
refusals)
printf 'int t[3];\nint n;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\nn = n + 1;\nt[n] = 1;\n}\nvoid CLOSE()\n{\ndebug("never");\n}\n' >"$dir/fault.kss"
play "$dir/scene.zor" --script "$dir/fault.kss" --frames 10 --size 160x100
expect 1 "compiled yes
variables 2 structures 0 functions 3
frames 3
runtime error: line 8: Indices are overpassing array boundary. In calling function \"LOOP(...)\".
restored yes"

printf 'int a;\nvoid OPEN()\n{\n}\nvoid LOOP()\n{\na = b;\n}\n' >"$dir/bad.kss"
printf 'old bytes' >"$dir/kept.zor"
play "$dir/scene.zor" --script "$dir/bad.kss" --save "$dir/kept.zor"
expect 1 "error: line 0:   -> [Missing CLOSE() definition.]
error: line 6:  In function LOOP, \"b\" -> [unknown operand or variable not defined..., did you mean 'a' ?]
compiled no"
[ "$(cat "$dir/kept.zor")" = "old bytes" ] || fail "a refused play wrote OUT"

# A new empty scene with the empty script: nothing to run, nothing changed.
: >"$dir/empty.kss"
play - --script "$dir/empty.kss" --frames 3 --size 160x100
expect 0 "compiled yes
variables 0 structures 0 functions 0
frames 3
restored yes"

;;
arguments)
: >"$dir/empty.kss"
# A script text over the 2 MB the script slots hold is refused, not cut.
head -c 2097152 /dev/zero | tr '\0' ' ' >"$dir/huge.kss"
play - --script "$dir/huge.kss"
[ "$status" = 1 ] && grep -q "at most 2097151" "$dir/stderr" || fail "a 2 MB script: status $status, $(cat "$dir/stderr")"
# A damaged scene is refused with the reader's reason.
head -c 500 "$dir/scene.zor" >"$dir/cut.zor"
play "$dir/cut.zor"
[ "$status" = 1 ] && grep -q "Error file" "$dir/stderr" || fail "a damaged scene: status $status, $(cat "$dir/stderr")"
for args in "" "- --frames 100001" "- --frames -1" "- --frames" "- --script" "- --bogus" "a.zor b.zor" \
            "- --shot" "- --shot a.png --size" "- --shot a.png --size 64x" "- --shot a.png --size 15x64" \
            "- --shot a.png --size 64x64x" "- --shot a.png --size 16385x64" "- --size 64x" "- --size 15x64"; do
  # shellcheck disable=SC2086
  play $args
  [ "$status" = 2 ] || fail "'script play $args' exit status $status (wanted 2)"
done
# Without a shot, --size sizes the frames the play draws (and prints no size).
printf 'void OPEN()\n{\n}\nvoid LOOP()\n{\nchar s[64];\nsprintf(s, "%%d x %%d", getScreenWidth(), getScreenHeight());\ndebug(s);\n}\nvoid CLOSE()\n{\n}\n' >"$dir/screen.kss"
play - --script "$dir/screen.kss" --frames 1 --size 64x48
expect 0 "compiled yes
variables 0 structures 0 functions 3
0: 64 x 48
frames 1
restored yes"
play "$dir/missing.zor"
[ "$status" = 1 ] || fail "a missing scene: exit status $status"
play - --script "$dir/missing.kss"
[ "$status" = 1 ] || fail "a missing script: exit status $status"
# A shot that cannot be written: said, status 1, after the play.
play - --script "$dir/empty.kss" --frames 1 --shot "$dir/no/such/folder/shot.png"
[ "$status" = 1 ] && grep -q "cannot write '$dir/no/such/folder/shot.png'" "$dir/stderr" || fail "an unwritable shot: status $status, $(cat "$dir/stderr")"
grep -q "^size" <<<"$out" && fail "an unwritable shot printed its size: $out"
;;
files)

# A scene given as a/b.zor: its script finds its files beside the scene (the sound in a/s.wav).
mkdir -p "$dir/a"
cp "$dir/scene.zor" "$dir/a/b.zor"
printf 'void OPEN()\n{\nloadSound(0, "s.wav");\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n' >"$dir/sound.kss"
(cd "$dir" && "$kestomar" script play a/b.zor --script sound.kss --frames 1 --size 160x100 >"$dir/sound.out" 2>"$dir/stderr")
status=$?
[ "$status" = 1 ] && grep -q "a/s.wav not found" "$dir/sound.out" || fail "no a/s.wav: status $status, $(cat "$dir/sound.out")"
printf 'RIFF$\0\0\0WAVEfmt \020\0\0\0\001\0\001\0\100\037\0\0\200\076\0\0\002\0\020\0data\0\0\0\0' >"$dir/a/s.wav"
(cd "$dir" && "$kestomar" script play a/b.zor --script sound.kss --frames 1 --size 160x100 >"$dir/sound.out" 2>"$dir/stderr")
status=$?
[ "$status" = 0 ] && grep -qx "restored yes" "$dir/sound.out" || fail "with a/s.wav: status $status, $(cat "$dir/sound.out")"

# Generator lines name their model files through the file built-ins' guard: a model beside the
# scene imports; one outside its folder, a link to one and a link to /dev/zero are refused by
# name, nothing read.
mkdir -p "$dir/outside"
printf 'OFF\n4 4 0\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n' >"$dir/outside/tet.off"
cp "$dir/outside/tet.off" "$dir/a/tet.off"
ln -sf ../outside/tet.off "$dir/a/link.off"
ln -sf /dev/zero "$dir/a/zero.obj"
generate() {
  printf 'int n;\nint m;\nchar text[64];\nvoid OPEN()\n{\n\tn = 0;\n\twhile (getWOStatus(n) != -1) n = n + 1;\n\tGenScriptClean();\n' >"$dir/gen.kss"
  for line in "$@"; do printf '\tGenScriptAdd("%s");\n' "$line" >>"$dir/gen.kss"; done
  printf '\tGenScriptDo();\n\tm = n;\n\twhile (getWOStatus(m) != -1) m = m + 1;\n\tsprintf(text, "made %%d", m - n);\n\tdebug(text);\n}\nvoid LOOP()\n{\n}\nvoid CLOSE()\n{\n}\n' >>"$dir/gen.kss"
  (cd "$dir" && "$kestomar" script play a/b.zor --script gen.kss --frames 1 --size 160x100 >"$dir/gen.out" 2>"$dir/stderr")
  status=$?
}
# The lines name paths as the command line does, from the working folder (the user data folder).
generate "IMPORT3D OPEN (../../../a/tet.off)" "IMPORT3D GET (tet)" "IMPORT3D CLOSE"
grep -q ": made 1$" "$dir/gen.out" || fail "a model beside the scene: status $status, $(cat "$dir/gen.out")"
for model in ../../../outside/tet.off ../../../a/link.off ../../../a/zero.obj; do
  for open in "IMPORT3D OPEN ($model)" "LOADBANK (1) OPEN ($model)"; do
    generate "$open" "${open%% *} GET (tet)" "${open%% *} CLOSE"
    [ "$status" = 1 ] && grep -q "Access denied: $model." "$dir/gen.out" || fail "$open: status $status, $(cat "$dir/gen.out")"
  done
done
;;
stops)

# A script that runs on (a LOOP that never returns, a thread whose function never returns) is
# stopped by a quit signal at its next statement, under script run (bytecode and native code)
# and script play, the play's scene put back; a quit during a plain play ends it early. Each
# command starts in the background and is signalled once the script has written running.txt: a
# LOOP that runs on writes it itself, so that the signal finds it running (from OPEN, the signal
# could come before the first frame); a run that outlives its signal by a minute is killed and
# fails the test.
spin_open='	f = fileOpen("running.txt", 1);
	fileWrite(f, s);
	fileClose(f);'
# The script NAME ($3) of OPEN's body $1 and LOOP's body $2.
spinning() {
  printf 'char s[16];\nint f;\nint n;\nvoid spin()\n{\n\twhile (1) { n = n + 1; }\n}\nvoid OPEN()\n{\n%s\n}\nvoid LOOP()\n{\n%s\n}\nvoid CLOSE()\n{\n}\n' \
    "$1" "$2" >"$dir/$3.kss"
}
# Starts the command, waits for running.txt, sends the signal; $out, $err and $status when it ended.
signal_when_there="$(cd "$(dirname "$0")" && pwd)/signal_when_there.py"
stopped() {
  local sig=$1
  shift
  rm -f "$dir/running.txt"
  "$@" >"$dir/stop.out" 2>"$dir/stop.err" &
  local pid=$!
  python3 -I -S "$signal_when_there" "$pid" "$dir/running.txt" "$sig"
  case $? in
  0) ;;
  3) kill -9 "$pid" 2>/dev/null; wait "$pid"; fail "$* did not start: $(cat "$dir/stop.err")" ;;
  *) kill -9 "$pid" 2>/dev/null; wait "$pid"; fail "$* still ran a minute after SIG$sig" ;;
  esac
  wait "$pid"
  status=$?
  out=$(cat "$dir/stop.out")
  err=$(cat "$dir/stop.err")
}
spinning '' "$spin_open
	while (1) { n = n + 1; }" loop
(
  cd "$dir"
  stopped INT "$kestomar" script run loop.kss
  [ "$status" = 1 ] && [[ $err == *"run-time error in LOOP: Script stopped."* ]] || fail "script run: status $status, $err"
  stopped INT "$kestomar" script run loop.kss --native
  [ "$status" = 1 ] && [[ $err == *"run-time error in LOOP: Script stopped."* ]] || fail "script run --native: status $status, $err"
  for sig in TERM INT HUP; do
    stopped "$sig" "$kestomar" script play scene.zor --script loop.kss --frames 100000 --size 320x200
    [ "$status" = 1 ] && [[ $out == *$'\nframes 1\nruntime error: line '*$': Script stopped. In calling function "LOOP(...)".\nrestored yes' ]] ||
      fail "script play, SIG$sig: status $status, $out"
  done
  # A thread that never returns ends with the play and the run (after their last frame).
  spinning "$spin_open
	createThreadMS(\"spin\", 10);" '' thread
  "$kestomar" script play scene.zor --script thread.kss --frames 3 --size 320x200 >"$dir/stop.out" 2>"$dir/stop.err"
  status=$?
  [ "$status" = 0 ] && grep -qx "frames 3" "$dir/stop.out" && grep -qx "restored yes" "$dir/stop.out" ||
    fail "a thread that runs on, script play: status $status, $(cat "$dir/stop.out" "$dir/stop.err")"
  "$kestomar" script run thread.kss --frames 3 >"$dir/stop.out" 2>"$dir/stop.err"
  status=$?
  [ "$status" = 0 ] || fail "a thread that runs on, script run: status $status, $(cat "$dir/stop.err")"
  # A plain play stopped by a quit.
  spinning "$spin_open" '' plain
  stopped TERM "$kestomar" script play scene.zor --script plain.kss --frames 100000 --size 160x100
  [ "$status" = 1 ] && [[ $err == *"the play was stopped by a quit after "*" frames"* ]] && [[ $out == *$'\nrestored yes' ]] ||
    fail "a plain play stopped: status $status, $out $err"
) || exit 1
;;
*) echo "script_play.sh: unknown group '$group'"; exit 2 ;;
esac
echo "1 passed, 0 failed"
