#!/bin/bash
# Reads one recording of the engine's graph tests with ffprobe and compares it with the
# expectations written beside it (<file>.expect, key=value lines: file, video, audio, width,
# height, frames_min, frames_max, audio_ms_min, video_codec, skip).
#   ffprobe-range.sh <folder>/<file>
# Exit 0: as expected; 77: skipped (skip=...); 1: a difference.
set -u
base=$1
expect="$base.expect"
[ -f "$expect" ] || { echo "no expectations: $expect (the recording test did not run or failed early)"; exit 1; }
val() { sed -n "s/^$1=//p" "$expect" | head -n1; }
skip=$(val skip)
[ -z "$skip" ] || { echo "skipped: $skip"; exit 77; }
file="$(dirname "$base")/$(val file)"
[ -s "$file" ] || { echo "missing or empty recording: $file"; exit 1; }
probe=$(ffprobe -v error -count_frames \
  -show_entries stream=codec_type,codec_name,width,height,nb_read_frames,sample_rate,channels \
  -of default=nw=1 "$file" 2>&1) || { echo "ffprobe cannot read $file:"; echo "$probe"; exit 1; }
echo "$probe"
fail=0
vstream=$(echo "$probe" | awk '/^codec_name=/{n=$0} /^codec_type=video/{f=1; print n; next} /^codec_type=/{f=0} f')
astream=$(echo "$probe" | awk '/^codec_name=/{n=$0} /^codec_type=audio/{f=1; print n; next} /^codec_type=/{f=0} f')
get() { echo "$1" | sed -n "s/^$2=//p" | head -n1; }
check() { [ "$2" = "$3" ] || { echo "FAIL: $1: expected $2, found $3"; fail=1; }; }
if [ "$(val video)" = 1 ]; then
  [ -n "$vstream" ] || { echo "FAIL: no video stream"; fail=1; }
  check width "$(val width)" "$(get "$vstream" width)"
  check height "$(val height)" "$(get "$vstream" height)"
  codec=$(val video_codec)
  [ -z "$codec" ] || check video_codec "$codec" "$(get "$vstream" codec_name)"
  lo=$(val frames_min); hi=$(val frames_max)
  if [ -n "$lo" ]; then
    got=$(get "$vstream" nb_read_frames)
    if [ -z "$got" ] || [ "$got" = N/A ] || [ "$got" -lt "$lo" ] || [ "$got" -gt "$hi" ]; then
      echo "FAIL: frames: expected $lo to $hi, found ${got:-none}"; fail=1
    else
      echo "frames: $got (expected $lo to $hi)"
    fi
  fi
else
  [ -z "$vstream" ] || { echo "FAIL: unexpected video stream"; fail=1; }
fi
if [ "$(val audio)" = 1 ]; then
  [ -n "$astream" ] || { echo "FAIL: no audio stream"; fail=1; }
  # The span the audio packets' times cover (first start to last end): audio stacked at one
  # time or cut short falls below it.
  least=$(val audio_ms_min)
  if [ -n "$least" ] && [ -n "$astream" ]; then
    span=$(ffprobe -v error -select_streams a:0 -show_entries packet=pts_time,duration_time -of csv=p=0 "$file" |
      awk -F, '$1 != "N/A" { e = $1 + ($2 == "N/A" ? 0 : $2); if (n++ == 0 || $1 < lo) lo = $1; if (e > hi) hi = e }
               END { printf "%d", n ? (hi - lo) * 1000 : 0 }')
    if [ "$span" -lt "$least" ]; then
      echo "FAIL: audio: $span ms, expected at least $least ms"; fail=1
    else
      echo "audio: $span ms (expected at least $least ms)"
    fi
  fi
else
  [ -z "$astream" ] || { echo "FAIL: unexpected audio stream"; fail=1; }
fi
exit $fail
