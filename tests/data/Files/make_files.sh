#!/bin/sh
# Fixtures of the file-opening tests (tests/Files), each made by a tool no
# one here wrote. Run from anywhere; writes beside this script.
#   ImageMagick 6 (convert-im6.q16): flat.png, flat.jpg, flat.gif, caption.jpg
#   Pillow (/usr/bin/python3):        grey.png, palette.png
#   libvips (vips):                   float.hdr, float.tif
#   head -c:                          truncated.png (a PNG cut short)
set -e
cd "$(dirname "$0")"
IM=convert-im6.q16

# 32 x 24 in four quadrants: top left (200,30,40), top right (10,120,250),
# bottom left (0,255,0), bottom right (255,255,255).
quadrants() {
  $IM -size 16x12 xc:'rgb(200,30,40)' -size 16x12 xc:'rgb(10,120,250)' +append \
      \( -size 16x12 xc:'rgb(0,255,0)' -size 16x12 xc:'rgb(255,255,255)' +append \) -append "$@"
}
quadrants -strip PNG24:flat.png
quadrants -strip -quality 95 -sampling-factor 1x1 flat.jpg
quadrants -strip flat.gif

# A JPEG carrying an IPTC caption (Photoshop resource block in APP13).
cat > caption.8bim <<'TXT'
8BIM#1028="IPTC"
2#120#Caption="Harbour at dawn"
2#80#Byline="Ada Lovelace"
2#5#Image Name="harbour"
TXT
quadrants -strip -quality 90 -profile 8BIMTEXT:caption.8bim caption.jpg
rm -f caption.8bim

# 8-bit grey: value 8 x + y at (x, y), 16 x 12. Palette: four colours by
# quadrant of an 8 x 6 image.
/usr/bin/python3 - <<'PY'
from PIL import Image
g = Image.new("L", (16, 12))
g.putdata([8 * x + y for y in range(12) for x in range(16)])
g.save("grey.png")
p = Image.new("P", (8, 6))
p.putpalette([200, 30, 40, 10, 120, 250, 0, 255, 0, 255, 255, 255] + [0] * (252 * 3))
p.putdata([(1 if x >= 4 else 0) + (2 if y >= 3 else 0) for y in range(6) for x in range(8)])
p.save("palette.png")
PY

# Float RGB, 6 x 4, every pixel (0.5, 2, 4): values above 1 that RGBE and
# float TIFF both hold exactly.
vips black black.v 6 4 --bands 3
vips linear black.v float.hdr "1 1 1" "0.5 2 4"
vips linear black.v float.tif "1 1 1" "0.5 2 4"
rm -f black.v

head -c 60 flat.png > truncated.png
