#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Draws the pictures of the tour with ImageMagick; the results are kept in
# the repository, so the tour needs nothing but the build.
set -euo pipefail
cd "$(dirname "$0")"
button() {  # out, top colour, bottom colour, symbol colour, offset
  convert -size 48x32 xc:'#FF00FF' +antialias \
    \( -size 44x28 gradient:"$2-$3" \) -geometry +2+2 -composite \
    -fill none -stroke '#1C3F7A' -draw 'roundrectangle 1,1 46,30 6,6' \
    -stroke none -fill "$4" -draw "polygon $((18+$5)),$((9+$5)) $((18+$5)),$((23+$5)) $((31+$5)),$((16+$5))" \
    -fill '#FF00FF' -draw 'point 0,0 point 1,0 point 0,1 point 47,0 point 46,0 point 47,1' \
    -fill '#FF00FF' -draw 'point 0,31 point 1,31 point 0,30 point 47,31 point 46,31 point 47,30' \
    -type TrueColor "$1"
}
# normal: a PNG with the key colour (magenta) around the button
button png24:normal.png '#5B8EE6' '#2457B8' '#FFFFFF' 0
button bmp3:over.bmp '#8DB6F5' '#3E74D6' '#FFF6A0' 0
button bmp3:down.bmp '#1E4A9E' '#4A7FD8' '#FFFFFF' 1
button bmp3:dis.bmp '#D4D4D4' '#A8A8A8' '#F2F2F2' 0
# alpha: a soft sun whose rays fade out, with an alpha channel
convert -size 40x40 xc:none \
  -fill '#FFB000C0' -draw 'polygon 20,0 24,14 40,20 24,26 20,40 16,26 0,20 16,14' \
  -fill '#FF7000' -draw 'circle 20,20 20,11' \
  -channel A -blur 0x1 +channel png32:alpha.png
# anim: two frames, 100 ms each, looping
convert -delay 10 -size 24x24 xc:'#2E8B57' \( -size 24x24 xc:'#FFD700' \) -loop 0 anim.gif
