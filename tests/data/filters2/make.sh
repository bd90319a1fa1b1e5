#!/bin/sh
# Makes the fixtures of the convolution, order and plus filters: a 40 x 28
# colour picture and what libvips and ImageMagick make of it. Run from this
# folder; needs python3, libvips-tools and imagemagick-6.q16.
set -e
python3 - <<'PY'
w, h = 40, 28
d = bytearray()
for y in range(h):
    for x in range(w):
        for c in range(3):
            v = (c * 71 + x * 37 + y * 23 + (x ^ y) * 17 + (x * y * 5) % 41) % 256
            if (x * 7 + y * 3 + c) % 29 == 0:
                v = 255 - v  # speckles for the order filters
            d.append(v)
open('src.ppm', 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + bytes(d))
PY
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The picture with its edges repeated 3 pixels outward, so that every tool
# sees the edges as the filters do; results are cut back to 40 x 28.
vips embed src.ppm "$tmp/big.v" 3 3 46 34 --extend copy
cut() { vips extract_area "$1" "$2" 3 3 40 28; }

# Convolution: an asymmetric 3 x 3 (scale = divisor) and a 5 x 5 of sum 0
# (divisor 1); sharpen at amount 100 is 9 p minus the eight neighbours.
printf '3 3 7 0\n1 2 0\n-1 4 3\n0 -2 0\n' > "$tmp/conv3.mat"
printf '5 5 1 0\n' > "$tmp/conv5.mat"
printf '0 1 0 -1 0\n1 2 0 -2 -1\n0 0 0 0 0\n-1 -2 0 2 1\n0 -1 0 1 0\n' >> "$tmp/conv5.mat"
printf '3 3 1 0\n-1 -1 -1\n-1 9 -1\n-1 -1 -1\n' > "$tmp/sharpen.mat"
for m in conv3 conv5 sharpen; do
  # At float precision: the integer path folds the scale into an
  # approximate fixed-point mask.
  vips conv "$tmp/big.v" "$tmp/f$m.v" "$tmp/$m.mat" --precision float
  vips cast "$tmp/f$m.v" "$tmp/$m.v" uchar
  cut "$tmp/$m.v" "${m}_vips.ppm"
done

# Maximum and minimum 5 x 5; median 5 x 5 on 16 bits (the 8-bit rank of
# libvips 8.14 misplaces the middle ranks of 5 x 5 windows).
vips rank "$tmp/big.v" "$tmp/max.v" 5 5 24
cut "$tmp/max.v" max5_vips.ppm
vips rank "$tmp/big.v" "$tmp/min.v" 5 5 0
cut "$tmp/min.v" min5_vips.ppm
vips cast "$tmp/big.v" "$tmp/big16.v" ushort
vips rank "$tmp/big16.v" "$tmp/med16.v" 5 5 12
vips cast "$tmp/med16.v" "$tmp/med.v" uchar
cut "$tmp/med.v" median5_vips.ppm
convert-im6.q16 src.ppm -statistic Maximum 5x3 -depth 8 max5x3_im.ppm
convert-im6.q16 src.ppm -statistic Minimum 5x3 -depth 8 min5x3_im.ppm

# Plus blur: the mean of a plus of arms 4 long.
convert-im6.q16 src.ppm -define convolve:scale='!' -morphology Convolve Plus:4 -depth 8 plus4_im.ppm
