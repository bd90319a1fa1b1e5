#!/bin/sh
# Makes the filter conformance fixtures: a 48 x 32 colour picture and what
# libvips and ImageMagick make of it. Run from this folder; needs python3,
# libvips-tools and imagemagick-6.q16.
set -e
python3 - <<'PY'
w, h = 48, 32
d = bytearray()
for y in range(h):
    for x in range(w):
        for c in range(3):
            d.append((c * 59 + x * 41 + y * 29 + (x ^ y) * 13 + (x * y * 7) % 50) % 256)
open('src.ppm', 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + bytes(d))
PY
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Box 7 x 5 (radii 3 and 2): a mask of ones at float precision over the
# picture with its edges repeated outward.
printf '7 5 35 0\n' > "$tmp/box.mat"
for i in 1 2 3 4 5; do echo "1 1 1 1 1 1 1" >> "$tmp/box.mat"; done
vips embed src.ppm "$tmp/big.v" 3 2 54 36 --extend copy
vips conv "$tmp/big.v" "$tmp/conv.v" "$tmp/box.mat" --precision float
vips extract_area "$tmp/conv.v" box_vips.pfm 3 2 48 32
convert-im6.q16 src.ppm -statistic Mean 7x5 -depth 8 box_im.ppm

# Gaussian, radius 3.5: 2R + 1 = 9 taps, sigma 0.4248 x 3.5.
convert-im6.q16 src.ppm -gaussian-blur 4x1.4868 -depth 8 gauss_im.ppm
vips gaussblur src.ppm gauss_vips.ppm 1.4868 --min-ampl 0.063
vips cast src.ppm "$tmp/f.v" float
vips gaussblur "$tmp/f.v" gauss_vips.pfm 1.4868 --min-ampl 0.063 --precision float

# Unsharp mask, radius 2.5 (R = 3, sigma 1.062), amount 100, threshold 0.
convert-im6.q16 src.ppm -unsharp 3x1.062+1+0 -depth 8 unsharp_im.ppm
