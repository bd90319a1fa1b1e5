#!/bin/sh
# Makes the reference pictures of the line filters with libvips (vips 8.14,
# libvips-tools): each filter as the convolution kernel it amounts to, run
# by `vips conv` in float precision with the edge pixels repeated and cast
# to bytes (its integer precision scales roughly and gives zeros for the
# edge kernel), and the multiple-vision modes as copies of the picture
# shifted by `vips embed --extend copy` and combined by `vips bandrank`
# (minimum, maximum) or `vips sum` and `vips linear` (mean). Run it in this
# folder; it rewrites every file but itself.
set -e
W=40 H=30

# The input: a varied RGB picture, written as binary PPM.
python3 - "$W" "$H" <<'PY'
import sys
w, h = int(sys.argv[1]), int(sys.argv[2])
data = bytes((x * 37 + y * 23 + c * 61 + x * y * 7) % 251
             for y in range(h) for x in range(w) for c in range(3))
open("input.ppm", "wb").write(b"P6\n%d %d\n255\n" % (w, h) + data)
PY

# mask NAME SIZE SCALE OFFSET "dx dy weight" ...: a SIZE x SIZE kernel whose
# entry (dx, dy) from the centre weighs the pixel at (x + dx, y + dy).
mask() {
  name=$1 size=$2 scale=$3 offset=$4
  shift 4
  python3 - "$name" "$size" "$scale" "$offset" "$@" <<'PY'
import sys
name, size, scale, offset = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
m = [[0] * size for _ in range(size)]
c = size // 2
for entry in sys.argv[5:]:
    dx, dy, weight = map(int, entry.split())
    m[c + dy][c + dx] += weight
with open(name + ".mat", "w") as f:
    f.write("%d %d %s %s\n" % (size, size, scale, offset))
    for row in m:
        f.write(" ".join(str(v) for v in row) + "\n")
PY
  vips conv input.ppm "$name.v" "$name.mat" --precision float
  vips cast "$name.v" "$name.ppm" uchar
}

# Emboss at its defaults (angle 135, radius 1, amount 100): 127 + P(x + 1,
# y + 1) - P(x - 1, y - 1). At angle 0, radius 3: 127 + sum of P(x, y - k)
# - P(x, y + k).
mask emboss 3 1 127 "-1 -1 -1" "1 1 1"
mask emboss_angle0_radius3 7 1 127 "0 -1 1" "0 -2 1" "0 -3 1" "0 1 -1" "0 2 -1" "0 3 -1"
# Bas relief at its defaults (angle 45, radius 2): the pixel plus P(x + k,
# y - k) - P(x - k, y + k) for k = 1, 2.
mask basrelief 5 1 0 "0 0 1" "1 -1 1" "-1 1 -1" "2 -2 1" "-2 2 -1"
# Edge detect at strength 32: 32 (P(x, y) - P(x + 1, y) - P(x, y + 1) +
# P(x + 1, y + 1)).
mask edgedetect 3 1 0 "0 0 32" "1 0 -32" "0 1 -32" "1 1 32"
# Motion blur, length 4: angle 0 samples y + 1..4 below and the pixel twice;
# angle 90 steps 1025/1024 of a pixel left, so x - 2..5 and the pixel twice.
mask motion0 9 6 0 "0 0 2" "0 1 1" "0 2 1" "0 3 1" "0 4 1"
mask motion90 11 6 0 "0 0 2" "-2 0 1" "-3 0 1" "-4 0 1" "-5 0 1"
# Pan blur, length 4: both sides, the pixel three times.
mask pan0 9 11 0 "0 0 3" "0 1 1" "0 2 1" "0 3 1" "0 4 1" "0 -1 1" "0 -2 1" "0 -3 1" "0 -4 1"
mask pan90 11 11 0 "0 0 3" "-2 0 1" "-3 0 1" "-4 0 1" "-5 0 1" "2 0 1" "3 0 1" "4 0 1" "5 0 1"

# shifted NAME DX DY: out(x, y) = in(x + DX, y + DY), edges repeated.
shifted() { vips embed input.ppm "$1.v" --extend copy -- "$((-$2))" "$((-$3))" "$W" "$H"; }

# Double vision, maximum, angle 90, 20 %: d = 6, v = (-7, 0): x + 7 and x - 7.
shifted a 7 0; shifted b -7 0
vips bandrank "a.v b.v" double_max.ppm --index 1
# Triple vision, minimum, angle 45, 25 %: d = 7, v = (-5, 4): the pixel,
# (x + 5, y - 4) and (x - 5, y + 4).
shifted c 5 -4; shifted d -5 4
vips bandrank "input.ppm c.v d.v" triple_min.ppm --index 0
# Quad vision, mean, angle 0, 30 %: d = 9, v = (0, 9): (x, y -+ 9), (x +- 9, y).
shifted e 0 -9; shifted f 0 9; shifted g 9 0; shifted h -9 0
vips sum "e.v f.v g.v h.v" sum.v
vips linear sum.v mean.v 0.25 0
vips cast mean.v quad_mean.ppm uchar
rm -f ./*.v
