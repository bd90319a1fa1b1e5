#!/bin/sh
# Makes the fixtures of the noise, median and stylize filter tests: a
# 48 x 32 colour picture with speckles and what libvips makes of it, and two
# 64 x 64 pictures with what GEGL's noise operations make of them. Run from
# this folder; needs python3, libvips-tools, gegl and imagemagick-6.q16.
set -e
python3 - <<'PY'
w, h = 48, 32
d = bytearray()
for y in range(h):
    for x in range(w):
        for c in range(3):
            v = (c * 59 + x * 41 + y * 29 + (x ^ y) * 13 + (x * y * 7) % 50) % 256
            if (x * 7 + y * 3 + c) % 11 == 0:
                v = 255 - v // 6
            d.append(v)
open('src.ppm', 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + bytes(d))
# A flat grey, and a ramp whose red is 4x and green 4y.
n = 64
open('grey.ppm', 'wb').write(b'P6\n%d %d\n255\n' % (n, n) + bytes([128] * (3 * n * n)))
g = bytearray()
for y in range(n):
    for x in range(n):
        g += bytes([4 * x, 4 * y, 128])
open('ramp.ppm', 'wb').write(b'P6\n%d %d\n255\n' % (n, n) + bytes(g))
PY
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
w=48
h=32

# The median of a w x h window (index i) with the edges repeated outward.
# libvips 8.14 misplaces middle ranks of 8-bit 5 x 5 windows, so the rank
# runs on a 16-bit copy.
rank() {  # in out width height index
  rx=$(($3 / 2)); ry=$(($4 / 2))
  vips cast "$1" "$tmp/r16.v" ushort
  vips embed "$tmp/r16.v" "$tmp/rbig.v" $rx $ry $((w + 2 * rx)) $((h + 2 * ry)) --extend copy
  vips rank "$tmp/rbig.v" "$tmp/rr.v" "$3" "$4" "$5"
  vips extract_area "$tmp/rr.v" "$2" $rx $ry $w $h
}
# The picture where |median - pixel| <op> t, else the median (or swapped).
choose() {  # median op t out when-true-take(src|median)
  vips cast src.ppm "$tmp/s16.v" short
  vips cast "$1" "$tmp/m16.v" short
  vips subtract "$tmp/m16.v" "$tmp/s16.v" "$tmp/d.v"
  vips abs "$tmp/d.v" "$tmp/ad.v"
  vips relational_const "$tmp/ad.v" "$tmp/cond.v" "$2" "$3"
  if [ "$5" = src ]; then
    vips ifthenelse "$tmp/cond.v" "$tmp/s16.v" "$tmp/m16.v" "$tmp/o.v"
  else
    vips ifthenelse "$tmp/cond.v" "$tmp/m16.v" "$tmp/s16.v" "$tmp/o.v"
  fi
  vips cast "$tmp/o.v" "$4" uchar
}

# Despeckle, exact: radius 1 and 3 (threshold 0: every pixel takes the
# median); radius 2 replacing pixels 20 or more from the median.
rank src.ppm "$tmp/m3.v" 3 3 4
vips cast "$tmp/m3.v" despeckle_r1.ppm uchar
rank src.ppm "$tmp/m7.v" 7 7 24
vips cast "$tmp/m7.v" despeckle_r3.ppm uchar
rank src.ppm "$tmp/m5.v" 5 5 12
choose "$tmp/m5.v" less 20 despeckle_r2_t20.ppm src
# Despeckle, separable, radius 2: the median of each column's five, then of
# five neighbouring column medians.
vips cast src.ppm "$tmp/src16.v" ushort
vips embed "$tmp/src16.v" "$tmp/big.v" 2 2 $((w + 4)) $((h + 4)) --extend copy
vips rank "$tmp/big.v" "$tmp/cols.v" 1 5 2
vips rank "$tmp/cols.v" "$tmp/sep.v" 5 1 2
vips extract_area "$tmp/sep.v" "$tmp/sep2.v" 2 2 $w $h
vips cast "$tmp/sep2.v" despeckle_low_r2.ppm uchar
# Remove noise, threshold 10 %: trunc(10 x 255 / 100) = 25.
choose "$tmp/m3.v" more 25 removenoise_t10.ppm median

# Cracked paint: its kernel in an integer convolution.
printf '3 3 1 0\n-10 3 -3\n-3 33 -3\n-3 -3 -10\n' > "$tmp/crack.mat"
vips embed src.ppm "$tmp/cbig.v" 1 1 $((w + 2)) $((h + 2)) --extend copy
vips conv "$tmp/cbig.v" "$tmp/crack.v" "$tmp/crack.mat" --precision integer
vips extract_area "$tmp/crack.v" cracked.ppm 1 1 $w $h

# Deinterlace, the odd field (an even row repeats the row above, row 0
# stays) and the even field (an odd row repeats the row below, the last row
# stays): the rows extracted one by one and stacked.
field() {  # odd|even out
  rows=""
  y=0
  while [ $y -lt $h ]; do
    s=$y
    if [ "$1" = odd ] && [ $((y % 2)) -eq 0 ] && [ $y -gt 0 ]; then s=$((y - 1)); fi
    if [ "$1" = even ] && [ $((y % 2)) -eq 1 ] && [ $y -lt $((h - 1)) ]; then s=$((y + 1)); fi
    vips extract_area src.ppm "$tmp/row$y.v" 0 $s $w 1
    rows="${rows:+$rows }$tmp/row$y.v"
    y=$((y + 1))
  done
  vips arrayjoin "$rows" "$2" --across 1
}
field odd deinterlace_odd.ppm
field even deinterlace_even.ppm

# GEGL's uniform RGB noise of +-13 (26 / 255 wide) on the grey, and its
# spread of 10 x 6 pixels on the ramp (its canvas grows by the spread: the
# picture's own 64 x 64 is cut back out). 16-bit results made 8-bit.
gegl grey.ppm -o "$tmp/noise.ppm" -- gegl:noise-rgb linear=false gaussian=false \
  independent=true red=0.10196 green=0.10196 blue=0.10196 seed=1
convert-im6.q16 "$tmp/noise.ppm" -depth 8 noise_gegl.ppm
gegl ramp.ppm -o "$tmp/spread.ppm" -- gegl:noise-spread amount-x=10 amount-y=6 seed=1
convert-im6.q16 "$tmp/spread.ppm" -crop 64x64+5+3 +repage -depth 8 spread_gegl.ppm
