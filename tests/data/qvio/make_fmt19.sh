#!/bin/sh
# Makes the Targa, BMP, PPM/PGM, Cineon and DPX fixtures of the I/O
# library's tests with tools no one here wrote: ImageMagick
# (convert-im6.q16, Debian package imagemagick-6.q16), netpbm and Pillow
# (/usr/bin/python3, python3-pil). Run it from this folder:
#
#     sh make_fmt19.sh
#
# The source pictures are plain-text pixmaps whose pixel values are
# formulas the tests compute again (tests/qvio/fmt19_fixtures.h):
#   src.ppm   7 x 5, red (37x + 11y) & 255, green (5x + 71y) & 255,
#             blue (13xy + 7) & 255
#   src4.ppm  7 x 5, colour (x + 2y) % 4 of the four in FOUR below
#   src1.ppm  7 x 5, white where (x + y) is even, else black
set -eu
out=fmt19
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
IM=convert-im6.q16

W=7 H=5
FOUR="0 0 0|255 0 0|0 200 0|30 60 250"
{
  echo "P3"; echo "$W $H"; echo 255
  y=0; while [ $y -lt $H ]; do x=0; while [ $x -lt $W ]; do
    echo "$(( (37*x + 11*y) & 255 )) $(( (5*x + 71*y) & 255 )) $(( (13*x*y + 7) & 255 ))"
    x=$((x+1)); done; y=$((y+1)); done
} > "$tmp/src.ppm"
{
  echo "P3"; echo "$W $H"; echo 255
  y=0; while [ $y -lt $H ]; do x=0; while [ $x -lt $W ]; do
    echo "$FOUR" | cut -d'|' -f$(( (x + 2*y) % 4 + 1 ))
    x=$((x+1)); done; y=$((y+1)); done
} > "$tmp/src4.ppm"
{
  echo "P3"; echo "$W $H"; echo 255
  y=0; while [ $y -lt $H ]; do x=0; while [ $x -lt $W ]; do
    if [ $(( (x + y) % 2 )) -eq 0 ]; then echo "255 255 255"; else echo "0 0 0"; fi
    x=$((x+1)); done; y=$((y+1)); done
} > "$tmp/src1.ppm"

# Targa: ImageMagick writes bottom-up files without the 2.0 footer; netpbm
# writes an image ID ("src").
$IM "$tmp/src.ppm" -type TrueColor -compress None "$out/im.tga"
$IM "$tmp/src.ppm" -type TrueColor -compress RLE "$out/im_rle.tga"
(cd "$tmp" && ppmtotga -rgb -norle src.ppm) > "$out/netpbm.tga"
(cd "$tmp" && ppmtotga -rgb src.ppm) > "$out/netpbm_rle.tga"

# BMP: 1, 4, 8 (plain and run-length), 16 (bit fields), 24 and 32 bits,
# 40-byte, 124-byte and OS/2 headers.
ppmtobmp -bpp 1 "$tmp/src1.ppm" > "$out/bits1.bmp"
ppmtobmp -bpp 4 "$tmp/src4.ppm" > "$out/bits4.bmp"
$IM "$tmp/src.ppm" -type Palette -compress None BMP3:"$out/bits8.bmp"
$IM "$tmp/src.ppm" -type Palette -compress RLE BMP3:"$out/bits8_rle.bmp"
$IM "$tmp/src.ppm" -define bmp:subtype=RGB565 BMP:"$out/bits16_565.bmp"
$IM "$tmp/src.ppm" BMP3:"$out/bits24.bmp"
$IM "$tmp/src.ppm" -alpha on BMP:"$out/bits32_v5.bmp"
/usr/bin/python3 -c "
from PIL import Image
Image.open('$tmp/src.ppm').convert('RGBA').save('$out/bits32_pil.bmp')"
ppmtobmp -os2 "$tmp/src.ppm" > "$out/os2.bmp"

# PPM and PGM: binary and plain, 8 and 16 bits.
cp "$tmp/src.ppm" "$out/plain.ppm"
ppmtoppm < "$tmp/src.ppm" > "$out/raw.ppm"
pamdepth 65535 "$tmp/src.ppm" > "$out/raw16.ppm"
ppmtopgm "$tmp/src.ppm" > "$out/raw.pgm"
pnmtoplainpnm "$out/raw.pgm" > "$out/plain.pgm"
pamdepth 65535 "$out/raw.pgm" > "$out/raw16.pgm"
pnmtoplainpnm "$out/raw16.pgm" > "$out/plain16.pgm"

# Cineon and DPX: 10-bit codes; DPX in both byte orders and with alpha.
$IM "$tmp/src.ppm" -depth 10 "$out/im.cin"
$IM "$tmp/src.ppm" -depth 10 "$out/im_msb.dpx"
$IM "$tmp/src.ppm" -depth 10 -endian LSB "$out/im_lsb.dpx"
$IM "$tmp/src.ppm" -alpha on -depth 10 "$out/im_rgba.dpx"
# ImageMagick writes DPX big-endian only: the little-endian file ("XPDS")
# is its big-endian one with every header number this library reads and
# every pixel word byte-swapped.
python3 - "$out/im_msb.dpx" "$out/im_lsb.dpx" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
def swap(at, n):
    data[at:at + n] = data[at:at + n][::-1]
data[0:4] = b"XPDS"
for at in (4, 16, 24, 28, 32, 772, 776, 808):
    swap(at, 4)
for at in (768, 770, 804, 806):
    swap(at, 2)
offset = struct.unpack("<I", data[808:812])[0]
for at in range(offset, len(data) - 3, 4):
    swap(at, 4)
open(sys.argv[2], "wb").write(data)
PY
