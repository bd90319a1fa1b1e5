#!/bin/sh
# Makes the fixtures of the cell, zoom and roll filters: pixelize of
# src.ppm (made by make.sh) by libvips's subsample and zoom, and the zoom and
# circular motion blurs of GEGL of a smooth 48 x 32 picture (GEGL samples
# between pixels, which on src.ppm's sharp pattern alone would swamp the
# comparison). Run from this folder; needs python3, libvips-tools and gegl.
set -e
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 - <<'PY'
import math
w, h = 48, 32
d = bytearray()
for y in range(h):
    for x in range(w):
        for c in range(3):
            v = 128 + 100 * math.sin(x * 0.21 + c) * math.cos(y * 0.17 - 0.7 * c)
            d.append(int(round(v)))
open('smooth.ppm', 'wb').write(b'P6\n%d %d\n255\n' % (w, h) + bytes(d))
PY

# Pixelize 6 x 4 on block multiples (48 x 32): every block its top-left
# pixel.
vips subsample src.ppm "$tmp/small.v" 6 4
vips zoom "$tmp/small.v" pixelize_vips.ppm 6 4

# GEGL reads a float TIFF as sRGB-encoded, averages in linear light and
# writes linear NumPy arrays: the picture's values v / 255, sRGB-encoded
# on the way in, are averaged as they are. (libvips reads and writes PFM
# rows top down.)
python3 - "$tmp" <<'PY'
import struct, sys
data = open('smooth.ppm', 'rb').read()
w, h = 48, 32
pixels = data[len(data) - w * h * 3:]
def encode(v):
    return 12.92 * v if v <= 0.0031308 else 1.055 * v ** (1 / 2.4) - 0.055
body = b''.join(struct.pack('<f', encode(b / 255.0)) for b in pixels)
open(sys.argv[1] + '/encoded.pfm', 'wb').write(b'PF\n%d %d\n-1.0\n' % (w, h) + body)
PY
vips tiffsave "$tmp/encoded.pfm" "$tmp/src.tif"
# Zoom towards the middle by 180 / 1024 of the way (radial blur length 30).
gegl -i "$tmp/src.tif" -o "$tmp/zoom.npy" -- gegl:motion-blur-zoom center-x=0.5 center-y=0.5 \
  factor=0.17578125 gegl:crop x=0 y=0 width=48 height=32
# Ten degrees round the middle (roll blur amount 10).
gegl -i "$tmp/src.tif" -o "$tmp/roll.npy" -- gegl:motion-blur-circular center-x=0.5 \
  center-y=0.5 angle=10 gegl:crop x=0 y=0 width=48 height=32

# The NumPy arrays as PFM pictures, rows top down, values on 0..1.
python3 - "$tmp" <<'PY'
import ast, struct, sys
tmp = sys.argv[1]
for name in ('zoom', 'roll'):
    data = open('%s/%s.npy' % (tmp, name), 'rb').read()
    size = struct.unpack('<H', data[8:10])[0]
    header = ast.literal_eval(data[10:10 + size].decode().strip())
    assert header['descr'] == '<f4' and not header['fortran_order']
    h, w, bands = header['shape']
    body = data[10 + size:]
    assert bands == 3 and len(body) == 4 * w * h * 3
    open('%s_gegl.pfm' % name, 'wb').write(b'PF\n%d %d\n-1.0\n' % (w, h) + body)
PY
