#!/bin/bash
# Reads the files the ChainFiles tests wrote with ffprobe/ffmpeg, an independent reader.
# Names: <audio codec>_<video codec>_<w>x<h>_<frames>f.<mpg|asf> ("none" for a missing stream,
# "-" for "_" inside a codec name; .avi and .dv too); tone.wav is one second of 48 kHz stereo PCM. A file
# <name>.frame2.bgr holds the expected third frame (top-down BGR) of a lossless video stream,
# <name>.frame2-psnrN.bgr that of a lossy one, to be matched within N dB PSNR.
set -u
dir=$1
fail=0
files=0
check() {   # what, expected, actual
  if [ "$2" != "$3" ]; then echo "FAIL $1: expected [$2] got [$3]"; fail=1; else echo "ok   $1: $3"; fi
}
probe() { ffprobe -v error -select_streams "$2" -show_entries "$3" -of default=nw=1:nk=1 "$dir/$1" 2>&1 | head -1; }
count() { ffprobe -v error -select_streams "$2" -show_entries stream=index -of csv=p=0 "$dir/$1" | wc -l; }

if [ -f "$dir/tone.wav" ]; then
  files=$((files + 1))
  check "wav codec" pcm_s16le "$(probe tone.wav a:0 stream=codec_name)"
  check "wav rate" 48000 "$(probe tone.wav a:0 stream=sample_rate)"
  check "wav channels" 2 "$(probe tone.wav a:0 stream=channels)"
  check "wav duration" 1.000000 "$(probe tone.wav a:0 stream=duration)"
fi
for f in "$dir"/*.mpg "$dir"/*.asf "$dir"/*.avi "$dir"/*.dv; do
  [ -f "$f" ] || continue
  files=$((files + 1))
  n=$(basename "$f")
  want=$(echo "$n" | sed -n 's/^\([a-z0-9-]*\)_\([a-z0-9-]*\)_\([0-9]*\)x\([0-9]*\)_\([0-9]*\)f\.[a-z]*$/\1 \2 \3 \4 \5/p')
  read -r audio codec w h frames <<<"$want"
  audio=${audio//-/_}
  codec=${codec//-/_}
  if [ "$audio" = none ]; then
    check "$n audio streams" 0 "$(count "$n" a)"
  else
    check "$n audio codec" "$audio" "$(probe "$n" a:0 stream=codec_name)"
    # The tests record a 997 Hz tone: removing that band must take away most of the signal.
    level() { ffmpeg -v info -i "$f" -map 0:a:0 -af "$1astats=measure_perchannel=none" -f null - 2>&1 |
              sed -n 's/.*RMS level dB: \(-*[0-9.inf]*\).*/\1/p' | tail -1; }
    all=$(level "")
    rest=$(level "bandreject=f=997:width_type=h:w=300,bandreject=f=997:width_type=h:w=300,")
    if awk -v a="$all" -v r="$rest" 'BEGIN { exit !(a > -30 && (r == "-inf" || a - r >= 15)) }'; then
      echo "ok   $n audio is the tone: $all dB, $rest dB without it"
    else
      echo "FAIL $n audio: $all dB, $rest dB without the tone"; fail=1
    fi
  fi
  if [ "$codec" = none ]; then
    check "$n video streams" 0 "$(count "$n" v)"
  else
    check "$n codec" "$codec" "$(probe "$n" v:0 stream=codec_name)"
    check "$n width" "$w" "$(probe "$n" v:0 stream=width)"
    check "$n height" "$h" "$(probe "$n" v:0 stream=height)"
    got=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of default=nw=1:nk=1 "$f")
    check "$n frames" "$frames" "$got"
  fi
  if ! ffmpeg -v error -xerror -i "$f" -f null - 2>/tmp/chain-decode.$$; then
    echo "FAIL $n decode: $(head -3 /tmp/chain-decode.$$)"; fail=1
  else
    echo "ok   $n decodes"
  fi
  if [ -f "$f.frame2.bgr" ]; then
    # ffmpeg's ASF reader leaves uncompressed bottom-up DIB frames as they are stored: turn them.
    flip=""
    case "$f" in *.asf) flip=",vflip" ;; esac
    ffmpeg -v error -i "$f" -vf "select=eq(n\,2)$flip" -frames:v 1 -f rawvideo -pix_fmt bgr24 -y /tmp/chain-frame.$$ 2>/dev/null
    if cmp -s /tmp/chain-frame.$$ "$f.frame2.bgr"; then echo "ok   $n frame 2 pixels"; else echo "FAIL $n frame 2 pixels differ"; fail=1; fi
    rm -f /tmp/chain-frame.$$
  fi
  for ref in "$f".frame2-psnr*.bgr; do   # a lossy stream: the third frame at least N dB PSNR
    [ -f "$ref" ] || continue
    need=${ref##*frame2-psnr}
    need=${need%.bgr}
    ffmpeg -v error -i "$f" -vf "select=eq(n\,2)" -frames:v 1 -f rawvideo -pix_fmt bgr24 -y /tmp/chain-frame.$$ 2>/dev/null
    psnr=$(ffmpeg -v info -f rawvideo -pix_fmt bgr24 -s "${w}x${h}" -i /tmp/chain-frame.$$ \
             -f rawvideo -pix_fmt bgr24 -s "${w}x${h}" -i "$ref" -lavfi psnr -f null - 2>&1 |
           sed -n 's/.*average:\([0-9.inf]*\).*/\1/p' | head -1)
    if [ -n "$psnr" ] && awk -v p="$psnr" -v n="$need" 'BEGIN { exit !(p == "inf" || p + 0 >= n + 0) }'; then
      echo "ok   $n frame 2 PSNR $psnr dB (at least $need)"
    else
      echo "FAIL $n frame 2 PSNR [$psnr] below $need dB"; fail=1
    fi
    rm -f /tmp/chain-frame.$$
  done
  rm -f /tmp/chain-decode.$$
done
[ "$files" -gt 0 ] || { echo "FAIL no files in $dir"; fail=1; }
exit $fail
