#!/usr/bin/env bash
# Link texts held in added objects' attribute texts, through `kestomar script play` on a scene made
# by `kestomar macro run`: seven cubes along x converted to added objects, each given its text line
# by line by the "Add string to AnimScript" entry (command 15004, its answer the line). The script
# reads them with setLinksAdded, setLinksBallAdded and setLinksSpringAdded and steps the world under
# gravity: a pin holds its cube, a line over 256 characters ends the reading (the pin after it is
# not read), a line without a keyword is skipped, DLINK swings its cube about the middle point in
# the plain mode and holds it in the ball mode (a pivot about y), a spring holds its cube; the
# results are the base joint counts; an object [-1] ends the run with its error.
set -uo pipefail
kestomar=$1 dir=$2
what="link text macro play"
# shellcheck source=play_common.sh
source "$(dirname "$0")/play_common.sh"
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
export XDG_DATA_HOME="$dir/xdg" ALSOFT_DRIVERS=null

long="SLINK (THIS) $(printf 'x%.0s' $(seq 260))"
{
  for x in 0 4 8 12 16 20 24; do printf 'ADD CUBE 1 1 1\nMOVETO %s -2 0\n' "$x"; done
  printf '@select world 0 1 2 3 4 5 6\nCONVERT TO ADDED\n'
  # text N LINE...: the lines appended to added object N's attribute text.
  text() {
    echo "@select added $1"
    shift
    for line in "$@"; do printf '@answer %s\n@command 15004\n' "$line"; done
  }
  text 0 "SLINK (THIS)"
  text 1 "DLINK [0] (MIDDLE)"
  text 2 "$long" "SLINK (THIS)"
  text 3 "SSPRING XYZ () (12 -2 0)"
  text 4 "DLINK [0] (MIDDLE)"
  text 5 "ANCHOR" "SLINK (THIS)"
  text 6 "DLINK [-1] (MIDDLE)"
} >links.mac
"$kestomar" macro run - links.mac links.zor >macro.txt 2>&1 || fail "the macro failed: $(cat macro.txt)"
grep -qx 'added 7' macro.txt || fail "the macro's objects: $(cat macro.txt)"

cat >links.kss <<'SCRIPT'
int n;
int i;
int fell[6];
int swung;
vector p;
char text[128];
void OPEN()
{
	createEnvPhysicVoid(0);
	setEnvGravity(0, 30);
	for (i = 0; i < 6; i++)
	{
		addProp(0, i);
		propDynamic(i);
	}
	sprintf(text, "links %d %d %d %d %d %d then %d", setLinksAdded(0, 0), setLinksBallAdded(0, 1), setLinksAdded(0, 2),
		setLinksSpringAdded(0, 3, 7.0), setLinksAdded(0, 4), setLinksAdded(0, 5), setLinksAddedString(0, 0, 0.1, ""));
	debug(text);
	n = 0;
}
void LOOP()
{
	calculateEnvPhysic(0, 1.0);
	n = n + 1;
	if (n == 30)
	{
		for (i = 0; i < 6; i++)
		{
			getPropPosition(i, p);
			fell[i] = 0;
			if (p.y > 0.0)
			{
				fell[i] = 1;
			}
		}
		getPropPosition(4, p);
		swung = 0;
		if (p.x < 15.0)
		{
			swung = 1;
		}
		sprintf(text, "fell %d %d %d %d %d %d swung %d", fell[0], fell[1], fell[2], fell[3], fell[4], fell[5], swung);
		debug(text);
		setLinksAdded(0, 6);
	}
}
void CLOSE()
{
}
SCRIPT
play links.zor --script links.kss --frames 30
expect 1 "compiled yes
variables 6 structures 0 functions 3
0: links 0 1 1 1 2 2 then 3
1: fell 0 0 1 0 1 0 swung 1
LOOP[18]: Number of -Additionnals- is overpassed.
frames 30
runtime error: line 20: Number of -Additionnals- is overpassed. In calling function \"LOOP(...)\".
restored yes"
echo "link text macro play: ok"
