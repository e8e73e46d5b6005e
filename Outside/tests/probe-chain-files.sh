#!/bin/bash
# Reads the files the ChainFiles tests wrote with ffprobe/ffmpeg, an independent reader.
set -u
dir=$1
fail=0
check() {   # name, expected, actual
  if [ "$2" != "$3" ]; then echo "FAIL $1: expected [$2] got [$3]"; fail=1; else echo "ok   $1: $3"; fi
}
probe() { ffprobe -v error -select_streams "$2" -show_entries "$3" -of default=nw=1:nk=1 "$dir/$1" 2>&1 | head -1; }

if [ -f "$dir/tone.wav" ]; then
  check "wav codec" pcm_s16le "$(probe tone.wav a:0 stream=codec_name)"
  check "wav rate" 48000 "$(probe tone.wav a:0 stream=sample_rate)"
  check "wav channels" 2 "$(probe tone.wav a:0 stream=channels)"
  check "wav duration" 1.000000 "$(probe tone.wav a:0 stream=duration)"
else
  echo "FAIL tone.wav missing"; fail=1
fi
for f in "$dir"/*.mpg; do
  [ -f "$f" ] || continue
  n=$(basename "$f")
  want=$(echo "$n" | sed -n 's/^\([a-z0-9-]*\)_\([a-z0-9]*\)_\([0-9]*\)x\([0-9]*\)_\([0-9]*\)f\.mpg/\1 \2 \3 \4 \5/p')
  read -r audio codec w h frames <<<"$want"
  audio=${audio//-/_}
  if [ "$audio" = none ]; then
    check "$n audio streams" 0 "$(ffprobe -v error -select_streams a -show_entries stream=index -of csv=p=0 "$f" | wc -l)"
  else
    check "$n audio codec" "$audio" "$(probe "$n" a:0 stream=codec_name)"
  fi
  check "$n codec" "$codec" "$(probe "$n" v:0 stream=codec_name)"
  check "$n width" "$w" "$(probe "$n" v:0 stream=width)"
  check "$n height" "$h" "$(probe "$n" v:0 stream=height)"
  got=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of default=nw=1:nk=1 "$f")
  check "$n frames" "$frames" "$got"
  if ! ffmpeg -v error -xerror -i "$f" -f null - 2>/tmp/chain-decode.$$; then echo "FAIL $n decode: $(head -3 /tmp/chain-decode.$$)"; fail=1; fi
  rm -f /tmp/chain-decode.$$
done
exit $fail
