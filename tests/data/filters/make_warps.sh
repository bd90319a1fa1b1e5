#!/bin/sh
# Makes the flip, displace and polar mosaic fixtures from src.ppm (see
# make.sh): what libvips and ImageMagick make of the picture. The displace
# and mosaic places are worked out here in Python from their definitions
# and handed to libvips as index images, so libvips does the reading and
# the averaging. Run from this folder; needs python3, libvips-tools and
# imagemagick-6.q16.
set -e
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

vips flip src.ppm flipx_vips.ppm horizontal
vips flip src.ppm flipy_vips.ppm vertical
convert-im6.q16 src.ppm -flop -depth 8 flop_im.ppm
convert-im6.q16 src.ppm -flip -depth 8 flip_im.ppm

python3 - "$tmp" <<'PY'
import math, sys
tmp = sys.argv[1]
w, h = 48, 32
# The displacement map: its green drives the move (angle 30, strength 9).
m = bytearray()
for y in range(h):
    for x in range(w):
        m += bytes(((x * 7 + y * 3) % 256, (x * 11 + y * 19 + x * y) % 256, (y * 5) % 256))
open('displace_map.ppm', 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + bytes(m))
a = (30 + 90) * 0.017453292519943295
cx, cy = math.floor(math.cos(a) * 1025), math.floor(math.sin(a) * 1025)
dxm, dym = int(cx * 9 / 256), int(cy * 9 / 256)
xs, ys = [], []
for y in range(h):
    rx, ry = [], []
    for x in range(w):
        g = m[(y * w + x) * 3 + 1]
        rx.append(min(max(x + ((dxm * g) >> 10), 0), w - 1))
        ry.append(min(max(y + ((dym * g) >> 10), 0), h - 1))
    xs.append(rx), ys.append(ry)
for name, rows in (('x', xs), ('y', ys)):
    with open('%s/%s.mat' % (tmp, name), 'w') as f:
        f.write('%d %d 1 0\n' % (w, h))
        for r in rows:
            f.write(' '.join(map(str, r)) + '\n')
# The polar cells: rings of 4 and 12 sectors about (20, 13).
rw, n, ox, oy = 4, 12, 20, 13
cells = bytearray()
for y in range(h):
    for x in range(w):
        dx, dy = x - ox, oy - y
        r = math.sqrt(dx * dx + dy * dy)
        t = 0.0 if dx == 0 and dy == 0 else math.acos(dx / r)
        if dy < 0:
            t = 6.283185307179586 - t
        cell = math.floor(r / rw) * n + math.floor(t / (6.283185307179586 / n))
        cells += cell.to_bytes(2, 'big')
open('%s/cells.pgm' % tmp, 'wb').write(b'P5\n%d %d\n65535\n' % (w, h) + bytes(cells))
PY

# Displace at BrightMap 0: the picture read at the computed places.
vips matrixload "$tmp/x.mat" "$tmp/x.v"
vips matrixload "$tmp/y.mat" "$tmp/y.v"
vips bandjoin "$tmp/x.v $tmp/y.v" "$tmp/xy.v"
vips mapim src.ppm displace_vips.ppm "$tmp/xy.v" --interpolate nearest

# Polar mosaic: each cell's sum over its count, floored, mapped back.
vips hist_find_indexed src.ppm "$tmp/cells.pgm" "$tmp/sums.v" --combine sum
vips black "$tmp/zero.v" 48 32
vips linear "$tmp/zero.v" "$tmp/ones.v" 1 1
vips hist_find_indexed "$tmp/ones.v" "$tmp/cells.pgm" "$tmp/counts.v" --combine sum
vips divide "$tmp/sums.v" "$tmp/counts.v" "$tmp/means.v"
vips round "$tmp/means.v" "$tmp/floor.v" floor
vips cast "$tmp/floor.v" "$tmp/lut.v" uchar
vips maplut "$tmp/cells.pgm" polar_vips.ppm "$tmp/lut.v"
