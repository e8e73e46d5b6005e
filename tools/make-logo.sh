#!/usr/bin/env bash
# Makes the virtual camera's stand-in picture ZVLogo.jpg (320x240), shown before a camera is in use.
# The light band along the bottom (40 rows) is where the filter writes its notice in IM mode.
# Needs ImageMagick's convert and the Liberation fonts.
set -euo pipefail
out=${1:-"$(dirname "$0")/../Veilcast/Ship/ZVLogo.jpg"}
font_bold=/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf
font=/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf
convert -size 320x200 gradient:'#1d3557-#0b1526' \
  -fill '#e9eef5' -stroke none -draw 'roundrectangle 118,26 202,88 14,14' \
  -fill '#1d3557' -draw 'circle 160,57 160,35' \
  -fill '#e63946' -draw 'circle 160,57 160,47' \
  -fill '#457b9d' -draw 'circle 190,36 190,33' \
  -font "$font_bold" -pointsize 48 -fill '#f1faee' -gravity north -annotate +0+100 'Valdrex' \
  -font "$font" -pointsize 16 -fill '#a8dadc' -gravity north -annotate +0+158 'Web Camera' \
  \( -size 320x40 xc:'#dfe6ee' \) -append \
  -fill '#457b9d' -draw 'rectangle 0,200 319,201' \
  -quality 92 -sampling-factor 1x1 -strip "$out"
echo "$out"
