#!/usr/bin/env bash
# Makes the virtual camera's stand-in picture ZVLogo.jpg (320x240), shown before a camera is in use.
# Needs ImageMagick's convert and the Liberation fonts.
set -euo pipefail
out=${1:-"$(dirname "$0")/../Veilcast/Ship/ZVLogo.jpg"}
font_bold=/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf
font=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
convert -size 320x240 gradient:'#1d3557-#0b1526' \
  -fill '#e9eef5' -stroke none \
  -draw 'roundrectangle 118,34 202,96 14,14' \
  -fill '#1d3557' -draw 'circle 160,65 160,43' \
  -fill '#e63946' -draw 'circle 160,65 160,55' \
  -fill '#457b9d' -draw 'circle 190,44 190,41' \
  -font "$font_bold" -pointsize 48 -fill '#f1faee' -gravity north -annotate +0+110 'Valdrex' \
  -font "$font" -pointsize 16 -fill '#a8dadc' -gravity north -annotate +0+170 'Web Camera' \
  -fill '#457b9d' -draw 'rectangle 60,200 260,202' \
  -quality 92 -sampling-factor 1x1 -strip "$out"
echo "$out"
