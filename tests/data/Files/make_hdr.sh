#!/bin/sh
# Makes the fixtures of the HDR assembly and thumbnail codec tests with tools
# no one here wrote: Pillow (python3-pil) and ImageMagick (convert-im6.q16,
# package imagemagick-6.q16). Run it from this folder:
#
#     sh make_hdr.sh
#
# hdr/exposure_{1,2,3}.jpg: one scene of 24 x 16 pixels shot at 1/15 s,
# 1/60 s and 2/500 s (Exif ExposureTime, stored as written, not reduced),
# each pixel the scene's radiance times the time, through a 2.2 gamma.
# thumb/wide.jpg (200 x 100, red left half, blue right half) and
# thumb/tall.png (90 x 120, green top half, yellow bottom half).
# requester/: the pictures of the file requester test under X, each a
# colour shading to a darker one from left to right.
set -e
mkdir -p hdr thumb requester

/usr/bin/python3 - <<'PY'
from PIL import Image, TiffImagePlugin

W, H = 24, 16

def radiance(x, y, c):
    # Doubles every three columns; the rows and channels tint it.
    return 2 ** (x / 3.0 - 3.0) * (1.0 + 0.25 * (y % 4)) * (1.0, 0.8, 0.6)[c]

def shot(name, numerator, denominator):
    t = numerator / denominator
    im = Image.new("RGB", (W, H))
    px = []
    for y in range(H):
        for x in range(W):
            v = [min(1.0, radiance(x, y, c) * t * 15.0) for c in range(3)]
            px.append(tuple(int(round(255 * a ** (1 / 2.2))) for a in v))
    im.putdata(px)
    exif = Image.Exif()
    exif[0x8769] = {0x829A: TiffImagePlugin.IFDRational(numerator, denominator)}
    im.save("hdr/" + name, quality=100, subsampling=0, exif=exif)

shot("exposure_1.jpg", 1, 15)
shot("exposure_2.jpg", 1, 60)
shot("exposure_3.jpg", 2, 500)
PY

convert-im6.q16 -size 100x100 xc:'rgb(220,40,30)' -size 100x100 xc:'rgb(30,60,210)' +append \
  -quality 95 thumb/wide.jpg
convert-im6.q16 -size 90x60 xc:'rgb(40,180,60)' -size 90x60 xc:'rgb(240,220,30)' -append \
  thumb/tall.png

picture() {  # name width height colour
  convert-im6.q16 -size "$3x$2" gradient:"$4"-black -rotate 270 -crop "$2x$3+0+0" +repage \
    -fill "$4" -colorize 40% -quality 92 "requester/$1"
}
picture autumn.jpg 160 100 'rgb(230,80,60)'
picture forest.png 140 110 'rgb(60,170,90)'
picture lake.jpg 160 120 'rgb(70,110,220)'
picture sunflower.png 140 130 'rgb(240,190,40)'
picture violet.jpg 160 140 'rgb(150,80,200)'
picture beach.jpg 150 90 'rgb(40,160,230)'
picture dunes.png 120 120 'rgb(230,170,90)'
