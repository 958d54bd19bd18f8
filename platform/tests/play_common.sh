# Sourced by the `script play` test scripts, which set $kestomar, $dir and $what (the name their
# failures start with). play runs `kestomar script play` with its arguments; $out and $status
# hold what it printed (less the `saved OUT bytes N` line of --save, which goes to $saved) and its
# exit status; expect checks both. pixel PNG X Y prints the pixel's "R,G,B" (ImageMagick).
fail() { echo "$what: $*"; exit 1; }
play() {
  local raw
  raw=$("$kestomar" script play "$@" 2>"$dir/stderr"); status=$?
  saved=$(grep '^saved ' <<<"$raw" || true)
  out=$(grep -v '^saved ' <<<"$raw" || true)
}
expect() {
  local want=$1 text=$2
  [ "$status" = "$want" ] || { cat "$dir/stderr"; fail "exit status $status (wanted $want) for: $text"; }
  [ "$out" = "$text" ] || fail "printed
$out
instead of
$text"
}
pixel() { convert "$1" -crop "1x1+$2+$3" -depth 8 -format '%[fx:int(255*r)],%[fx:int(255*g)],%[fx:int(255*b)]' info:; }
