#!/bin/bash
# Reads one recording of the dump filter's tests with ffprobe and compares what it finds with
# the expectations the test wrote beside it (<base>.expect, key=value lines).
#   ffprobe-check.sh <folder>/<base>
# Exit 0: as expected; 77: the recording could not be made here (skip=...); 1: a difference.
set -u
base=$1
expect="$base.expect"
if [ ! -f "$expect" ]; then
  echo "no expectations: $expect (the recording test did not run or failed before writing)"
  exit 1
fi
val() { sed -n "s/^$1=//p" "$expect" | head -n1; }
skip=$(val skip)
if [ -n "$skip" ]; then
  echo "skipped: $skip"
  exit 77
fi
file="$(dirname "$base")/$(val file)"
if [ ! -s "$file" ]; then
  echo "missing or empty recording: $file"
  exit 1
fi
probe=$(ffprobe -v error -count_frames \
  -show_entries stream=codec_type,codec_name,width,height,nb_read_frames,sample_rate,channels \
  -of default=nw=1 "$file" 2>&1) || { echo "ffprobe cannot read $file:"; echo "$probe"; exit 1; }
echo "$probe"

fail=0
check() { # what expected actual
  if [ "$2" != "$3" ]; then echo "FAIL: $1: expected $2, found $3"; fail=1; fi
}
vstream=$(echo "$probe" | awk '/^codec_name=/{n=$0} /^codec_type=video/{f=1; print n; next} /^codec_type=/{f=0} f')
astream=$(echo "$probe" | awk '/^codec_name=/{n=$0} /^codec_type=audio/{f=1; print n; next} /^codec_type=/{f=0} f')
get() { echo "$1" | sed -n "s/^$2=//p" | head -n1; }

if [ "$(val video)" = 1 ]; then
  [ -n "$vstream" ] || { echo "FAIL: no video stream"; fail=1; }
  check width "$(val width)" "$(get "$vstream" width)"
  check height "$(val height)" "$(get "$vstream" height)"
  codec=$(val video_codec)
  [ -z "$codec" ] || check video_codec "$codec" "$(get "$vstream" codec_name)"
  frames=$(val frames)
  if [ -n "$frames" ]; then
    got=$(get "$vstream" nb_read_frames)
    if [ -z "$got" ] || [ "$got" = N/A ] || [ $(( got > frames ? got - frames : frames - got )) -gt 1 ]; then
      echo "FAIL: frames: expected $frames (within one), found ${got:-none}"; fail=1
    fi
  fi
else
  [ -z "$vstream" ] || { echo "FAIL: unexpected video stream"; fail=1; }
fi
if [ "$(val audio)" = 1 ]; then
  [ -n "$astream" ] || { echo "FAIL: no audio stream"; fail=1; }
  rate=$(val audio_rate)
  [ -z "$rate" ] || check audio_rate "$rate" "$(get "$astream" sample_rate)"
  ch=$(val audio_channels)
  [ -z "$ch" ] || check audio_channels "$ch" "$(get "$astream" channels)"
else
  [ -z "$astream" ] || { echo "FAIL: unexpected audio stream"; fail=1; }
fi
exit $fail
