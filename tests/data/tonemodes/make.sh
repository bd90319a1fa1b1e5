#!/bin/sh
# Makes the tone-mode conformance fixtures: three small input pictures
# (written by the Python below), and what ImageMagick 6 (convert-im6.q16)
# and libvips (vips, from libvips-tools) make of them. Run from this folder;
# the test reads every file as binary PPM.
set -e
python3 - <<'PY'
def ppm(name, w, h, pixel):
    with open(name, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (w, h))
        f.write(bytes(v for y in range(h) for x in range(w) for v in pixel(x, y)))

# Colours with every channel below 170, so a 150% brightness clips nothing.
ppm("colour.ppm", 32, 32, lambda x, y: (30 + (x * 4) % 130, 20 + (y * 4) % 130,
                                        40 + ((x + y) * 3) % 120))
# Greys 64, 66, ... 190, each in one column of 16 rows: a flat histogram.
ppm("ramp.ppm", 64, 16, lambda x, y: (64 + 2 * x,) * 3)
# Greys 40..200 with both ends heavily populated (a third of the picture each).
def contrast(x, y):
    v = 40 if x < 13 else 200 if x >= 27 else 40 + (x - 13) * 160 // 14
    return (v, v, v)
ppm("contrast.ppm", 40, 40, contrast)
PY
im=convert-im6.q16
$im colour.ppm -define modulate:colorspace=HSB -modulate 100,0 im_saturation0.ppm
$im colour.ppm -define modulate:colorspace=HSB -modulate 100,50 im_saturation50.ppm
$im colour.ppm -define modulate:colorspace=HSB -modulate 150,100 im_brightness150.ppm
$im ramp.ppm -equalize im_equalize.ppm
vips hist_equal ramp.ppm vips_equalize.ppm
$im contrast.ppm -normalize im_normalize.ppm
$im contrast.ppm -auto-level im_autolevel.ppm
