#!/bin/sh
# Makes the fixtures of the PICT, X bitmap, X pixmap and X window dump tests
# with tools no one here wrote: ImageMagick 6 (convert-im6.q16, Debian
# package imagemagick), netpbm (pbmtoxbm, ppmtoxpm, pnmtoxwd, xwdtopnm) and
# xwd (x11-apps) on a private Xvfb (xvfb). Run it from this folder:
#
#     sh make_fmt21.sh
#
# The sources (*.pgm, *.ppm, binary netpbm files drawn by ImageMagick) are
# kept beside the files made from them: the tests read them as the pixels
# each file must load with. For the screen dumps the expected pixels are what
# xwdtopnm makes of them.
set -eu
cd "$(dirname "$0")"
mkdir -p fmt21
cd fmt21
out=.
im=convert-im6.q16

# Sources: a black and white drawing, a picture of many colours, the same
# reduced to 8 colours, and a picture 5 pixels wide.
$im -size 13x7 xc:white -fill black -draw "rectangle 2,1 9,4" -draw "point 12,6" -draw "point 0,0" \
    -depth 8 -type grayscale "$out/mono.pgm"
$im "$out/mono.pgm" "$out/mono.pbm"
$im \( -size 11x6 gradient:red-blue \) \( -size 6x11 gradient:black-lime -rotate 90 \) \
    -compose plus -composite -depth 8 -type truecolor "$out/colour.ppm"
$im "$out/colour.ppm" -colors 8 -depth 8 -type truecolor "$out/palette.ppm"
$im -size 5x3 gradient:yellow-navy -depth 8 -type truecolor "$out/narrow.ppm"

# X bitmaps.
$im "$out/mono.pgm" "$out/mono_im.xbm"
pbmtoxbm "$out/mono.pbm" >"$out/mono_netpbm.xbm"

# X pixmaps.
$im "$out/colour.ppm" "$out/colour_im.xpm"
# netpbm names colours from its own dictionary, wider than X11's; the picture
# of many colours is written with hexadecimal colours only.
ppmtoxpm -hexonly "$out/colour.ppm" >"$out/colour_netpbm.xpm"
ppmtoxpm "$out/palette.ppm" >"$out/palette_netpbm.xpm"

# X window dumps written by the converters.
$im "$out/colour.ppm" "$out/colour_im.xwd"
pnmtoxwd "$out/colour.ppm" >"$out/colour_netpbm.xwd"
pnmtoxwd -directcolor "$out/colour.ppm" >"$out/direct_netpbm.xwd"
pnmtoxwd -pseudodepth 8 "$out/palette.ppm" >"$out/palette_netpbm.xwd"
pnmtoxwd "$out/mono.pgm" >"$out/grey_netpbm.xwd"
pnmtoxwd "$out/mono.pbm" >"$out/mono_netpbm.xwd"

# Screen dumps of a small Xvfb root window (its default stipple) at depth 24
# and 16, with what xwdtopnm reads from them.
for depth in 24 16; do
  tmp=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 20x12x$depth -nolisten tcp 3>"$tmp/display" 2>/dev/null &
  server=$!
  while [ ! -s "$tmp/display" ]; do sleep 0.1; done
  DISPLAY=":$(head -n 1 "$tmp/display")" xwd -root -silent >"$out/screen$depth.xwd"
  kill "$server"
  wait "$server" 2>/dev/null || true
  rm -rf "$tmp"
  xwdtopnm "$out/screen$depth.xwd" >"$out/screen$depth.ppm" 2>/dev/null
done

# Macintosh pictures.
$im "$out/colour.ppm" "$out/colour_im.pict"
$im "$out/palette.ppm" -type palette "$out/palette_im.pict"
$im "$out/narrow.ppm" "$out/narrow_im.pict"
$im "$out/mono.pbm" "$out/mono_im.pict"
