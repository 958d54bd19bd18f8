# shellcheck shell=bash
# channel_count FILE CROP TESTS [FORMAT]: the count of pixels of the crop W x H + X + Y of the picture FILE
# that pass TESTS, ImageMagick -fx tests of single channels joined by && ('r>0.2 && g<0.05': r, g
# or b above or below a fraction of full scale). Counted a channel at a time, each thresholded and
# the masks multiplied: the -fx interpreter takes about ten microseconds a pixel (seven seconds a
# 1000 x 700 crop), the thresholds a fiftieth of that. The counts are the -fx test's: -threshold P%
# whitens a value above P% (so "above" is the same test), and "below" is the negated "at least",
# a hundredth of a percent below the limit (between them lies no 8-bit value of the limits used).
# FORMAT, an ImageMagick -format of the mask (white where the tests pass), replaces the count.
channel_count() {
  local file=$1 crop=$2 expression=${3// /} format=${4:-'%[fx:round(mean*w*h)]'}
  local args=() term channel op limit percent
  local terms=()
  IFS='&' read -r -a terms <<<"$expression"
  for term in "${terms[@]}"; do
    [ -n "$term" ] || continue
    if ! [[ $term =~ ^([rgb])([\<\>])([0-9.]+)$ ]]; then
      echo "channel_count: '$term' is not a test of one channel" >&2
      return 2
    fi
    channel=${BASH_REMATCH[1]} op=${BASH_REMATCH[2]} limit=${BASH_REMATCH[3]}
    percent=$(awk -v l="$limit" -v o="$op" 'BEGIN { printf "%.4f", l * 100 - (o == "<" ? 0.01 : 0) }')
    local one=("$file" -crop "$crop" +repage -channel "${channel^^}" -separate +channel -threshold "$percent%")
    [ "$op" = "<" ] && one+=(-negate)
    if [ ${#args[@]} = 0 ]; then args=("${one[@]}"); else args+=("(" "${one[@]}" ")"); fi
  done
  [ ${#args[@]} -gt 0 ] || { echo "channel_count: no test" >&2; return 2; }
  convert "${args[@]}" -compose multiply -flatten -format "$format" info:
}
