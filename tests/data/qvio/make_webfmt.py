#!/usr/bin/python3
# Makes the fixtures of the JPEG, PNG, GIF, TIFF, IPTC and Exif tests with
# tools no one here wrote: ImageMagick (convert-im6.q16, package
# imagemagick-6.q16), netpbm (pnmtopng, pamtogif, pnmtotiff), libvips
# (vips, libvips-tools), libjpeg-turbo's cjpeg (libjpeg-turbo-progs) and
# Pillow (python3-pil). Run it from this folder:
#
#     /usr/bin/python3 make_webfmt.py
#
# Every picture holds the pattern below, which the tests compute again:
# pattern.ppm is its source, written here as plain bytes.
import io
import struct
import subprocess

from PIL import Image, ImageChops, TiffImagePlugin

W, H = 16, 12
OUT = "webfmt/"


def rgb(x, y):
    return ((x * 37 + y * 11) % 256, (x * 5 + y * 23) % 256, (x * x + y * 3) % 256)


def run(*args):
    subprocess.run(args, check=True)


def pattern_image():
    im = Image.new("RGB", (W, H))
    im.putdata([rgb(x, y) for y in range(H) for x in range(W)])
    return im


# The source every tool converts (plain bytes, no tool).
with open(OUT + "pattern.ppm", "wb") as f:
    f.write(b"P6\n%d %d\n255\n" % (W, H))
    f.write(bytes(c for y in range(H) for x in range(W) for c in rgb(x, y)))
src = OUT + "pattern.ppm"

# ---- PNG
run("convert-im6.q16", src, OUT + "im_rgb.png")
run("convert-im6.q16", src, "-interlace", "PNG", OUT + "im_interlaced.png")
with open(OUT + "netpbm.png", "wb") as f:
    subprocess.run(["pnmtopng", src], stdout=f, check=True)
run("vips", "copy", src, OUT + "vips.png")
grey16 = Image.new("I;16", (W, H))
grey16.putdata([x * 4000 + y * 7 for y in range(H) for x in range(W)])
grey16.save(OUT + "pil_grey16.png")
pal = Image.new("P", (W, H))
pal.putpalette([10, 20, 30, 200, 100, 50, 0, 255, 0] + [0] * (253 * 3))
pal.putdata([(x + y) % 3 for y in range(H) for x in range(W)])
pal.save(OUT + "pil_palette_trns.png", transparency=1)

# ---- GIF (the pattern has fewer than 256 colours, so it stays exact)
run("convert-im6.q16", src, "+dither", OUT + "im.gif")
run("convert-im6.q16", src, "+dither", "-interlace", "GIF", OUT + "im_interlaced.gif")
with open(OUT + "netpbm.gif", "wb") as f:
    subprocess.run(["pamtogif", src], stdout=f, check=True)
# Looping, and a comment whose bytes hold ';' (the trailer's value).
pattern_image().save(OUT + "pil_loop_comment.gif", loop=0, comment=b";;a;comment;;")
# An image smaller than its logical screen.

with open(OUT + "pil_small_frame.gif", "wb") as f:
    f.write(b"GIF89a" + struct.pack("<HHBBB", 8, 8, 0x80, 0, 0) + bytes([0, 0, 0, 255, 255, 255]))
    f.write(b"," + struct.pack("<HHHHB", 0, 0, 4, 4, 0) + bytes([2, 2, 0x4C, 0x01, 0, ord(";")]))

# ---- TIFF
run("convert-im6.q16", src, OUT + "im_rgb.tif")
run("convert-im6.q16", src, "-depth", "16", "-interlace", "plane", OUT + "im_planar16.tif")
run("convert-im6.q16", src, "-alpha", "set", "-depth", "16", OUT + "im_rgba16.tif")
run("convert-im6.q16", src, "-depth", "32", OUT + "im_uint32.tif")
run("vips", "copy", src, OUT + "vips_rgb.tif")
with open(OUT + "netpbm.tif", "wb") as f:
    subprocess.run(["pnmtotiff", src], stdout=f, check=True)
grey16.save(OUT + "pil_grey16.tif")
fl = Image.new("F", (W, H))
fl.putdata([x * 0.25 + y * 0.5 for y in range(H) for x in range(W)])
fl.save(OUT + "pil_float.tif")
# Pixels in tiles: one tile of 8 bits; the pattern three times across and
# down (48 x 36) in 16 x 16 tiles of 16 bits, the last row of tiles cut;
# floats in a tile. Deep CMYK, which no RGBA reader takes.
run("convert-im6.q16", src, "-define", "tiff:tile-geometry=16x16", OUT + "im_tiled.tif")
run("convert-im6.q16", src, "-write", "mpr:p", "+delete", "-size", "48x36", "tile:mpr:p", "-depth", "16",
    "-define", "tiff:tile-geometry=16x16", OUT + "im_tiled_mosaic16.tif")
run("vips", "copy", OUT + "pil_float.tif", OUT + "vips_tiled_float.tif[tile,tile-width=16,tile-height=16]")
run("convert-im6.q16", src, "-colorspace", "CMYK", "-depth", "16", OUT + "im_cmyk16.tif")
# Sample formats beyond unsigned 8, 16 and 32 bits and single floats:
# signed integers (Pillow's mode "I", 32 bits, holding the pattern's green
# at full scale, g x 8421504, and vips's 16-bit "short", the pattern times
# 128), half and double floats and 12- and 24-bit integers (ImageMagick,
# the floats with Deflate and the floating-point predictor), and the
# single floats they are read like.
i32 = Image.new("I", (W, H))
i32.putdata([rgb(x, y)[1] * 8421504 for y in range(H) for x in range(W)])
i32.save(OUT + "pil_int32.tif")
run("vips", "linear", src, OUT + "tmp_x128.v", "128", "0")
run("vips", "cast", OUT + "tmp_x128.v", OUT + "vips_int16.tif", "short")
import os
os.remove(OUT + "tmp_x128.v")
for depth, name in (("16", "im_half.tif"), ("32", "im_float.tif"), ("64", "im_double.tif")):
    run("convert-im6.q16", src, "-define", "quantum:format=floating-point", "-depth", depth, "-compress", "zip",
        OUT + name)
run("convert-im6.q16", src, "-depth", "12", OUT + "im_uint12.tif")
run("convert-im6.q16", src, "-depth", "24", OUT + "im_uint24.tif")
# A bilevel picture (the pattern's green above 127 white) without a
# BitsPerSample tag, as Pillow writes it: one bit a sample by default.
bilevel = Image.new("1", (W, H))
bilevel.putdata([255 if rgb(x, y)[1] > 127 else 0 for y in range(H) for x in range(W)])
bilevel.save(OUT + "pil_bilevel.tif")
# Complex samples (the pattern as real and imaginary parts), which no
# picture reader takes.
run("vips", "complexform", src, src, OUT + "vips_complex.tif")
canon = TiffImagePlugin.ImageFileDirectory_v2()
canon[271] = "Canon"
pattern_image().save(OUT + "pil_canon.tif", tiffinfo=canon)

# ---- JPEG
run("cjpeg", "-quality", "95", "-outfile", OUT + "cjpeg.jpg", src)
run("cjpeg", "-grayscale", "-progressive", "-outfile", OUT + "cjpeg_grey_progressive.jpg", src)
run("cjpeg", "-rgb", "-quality", "95", "-outfile", OUT + "cjpeg_rgb.jpg", src)
pattern_image().convert("CMYK").save(OUT + "pil_cmyk.jpg", quality=95)


def segments(data):
    """The marker segments after SOI up to the first scan: (marker, bytes)."""
    at, out = 2, []
    while data[at] == 0xFF and data[at + 1] != 0xDA:
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        out.append((data[at + 1], data[at:at + 2 + length]))
        at += 2 + length
    return out, data[at:]


def without_marker(data, marker):
    segs, rest = segments(data)
    return b"\xFF\xD8" + b"".join(s for m, s in segs if m != marker) + rest


def without_app0(data):
    return without_marker(data, 0xE0)

# CMYK JPEG files and the RGB ImageMagick makes of them. ImageMagick writes
# YCCK, Pillow CMYK, each as 255 - ink under an Adobe APP14 marker. The
# plain file holds the inks themselves and no APP14 marker (Pillow is given
# the inverse of the inks, then the marker is taken out); ImageMagick takes
# every CMYK JPEG's bytes as 255 - ink, so its RGB of that file is made
# from the negated inks.
run("convert-im6.q16", src, "-colorspace", "CMYK", "-quality", "95", OUT + "im_ycck.jpg")
buf = io.BytesIO()
ImageChops.invert(pattern_image().convert("CMYK")).save(buf, format="JPEG", quality=95)
with open(OUT + "pil_cmyk_plain.jpg", "wb") as f:
    f.write(without_marker(buf.getvalue(), 0xEE))
run("convert-im6.q16", OUT + "im_ycck.jpg", "-colorspace", "sRGB", "-depth", "8", OUT + "im_ycck.ref.ppm")
run("convert-im6.q16", OUT + "pil_cmyk.jpg", "-colorspace", "sRGB", "-depth", "8", OUT + "pil_cmyk.ref.ppm")
run("convert-im6.q16", OUT + "pil_cmyk_plain.jpg", "-negate", "-colorspace", "sRGB", "-depth", "8",
    OUT + "pil_cmyk_plain.ref.ppm")


buf = io.BytesIO()
pattern_image().save(buf, format="JPEG", quality=95)
with open(OUT + "pil_dqt_first.jpg", "wb") as f:
    f.write(without_app0(buf.getvalue()))
buf = io.BytesIO()
pattern_image().save(buf, format="JPEG", quality=95, icc_profile=b"\0" * 128)
with open(OUT + "pil_app2_first.jpg", "wb") as f:
    f.write(without_app0(buf.getvalue()))

# Exif with the exposure time 1/250, as the camera stored it.
exif = Image.Exif()
exif[0x8769] = {0x829A: TiffImagePlugin.IFDRational(1, 250)}
pattern_image().save(OUT + "pil_exif.jpg", quality=95, exif=exif)


# IPTC in APP13: a resource that is not IPTC but whose bytes look like
# datasets (it must be stepped over), then the IPTC resource.
def dataset(record, number, text):
    return bytes([0x1C, record, number]) + struct.pack(">H", len(text)) + text


def resource(rid, data):
    pad = b"\0" if len(data) % 2 else b""
    return b"8BIM" + struct.pack(">H", rid) + b"\0\0" + struct.pack(">I", len(data)) + data + pad


decoy = resource(0x0405, dataset(2, 5, b"decoy title") + dataset(2, 25, b"decoy"))
iptc = resource(0x0404, dataset(2, 5, b"Harbour at dawn") + dataset(2, 25, b"sky") + dataset(2, 25, b"sea")
                + dataset(2, 80, b"A. Photographer"))
app13 = b"Photoshop 3.0\0" + decoy + iptc
with open(OUT + "cjpeg.jpg", "rb") as f:
    plain = f.read()
with open(OUT + "iptc.jpg", "wb") as f:
    f.write(plain[:2] + b"\xFF\xED" + struct.pack(">H", len(app13) + 2) + app13 + plain[2:])

# One file of each format for the identification test (identify/).
import shutil
for name, target in (("cjpeg.jpg", "webfmt.jpg"), ("netpbm.png", "webfmt.png"), ("netpbm.gif", "webfmt.gif"),
                     ("vips_rgb.tif", "webfmt.tif")):
    shutil.copyfile(OUT + name, "identify/" + target)

# An Exif APP1 first, holding a thumbnail (cjpeg's 8 x 6 reduction of the
# pattern) in its second directory, before cjpeg's picture.
with open(OUT + "thumb.ppm", "wb") as f:
    f.write(b"P6\n8 6\n255\n" + bytes(c for y in range(6) for x in range(8) for c in rgb(2 * x, 2 * y)))
thumb = subprocess.run(["cjpeg", "-quality", "90", OUT + "thumb.ppm"], stdout=subprocess.PIPE, check=True).stdout
import os
os.remove(OUT + "thumb.ppm")
ifd1_at = 8 + 2 + 4  # after the header and an empty first directory
entries = [(259, 3, 1, 6), (513, 4, 1, 0), (514, 4, 1, len(thumb))]
thumb_at = ifd1_at + 2 + 12 * len(entries) + 4
entries[1] = (513, 4, 1, thumb_at)
tiff = b"II*\0" + struct.pack("<I", 8) + struct.pack("<HI", 0, ifd1_at)
tiff += struct.pack("<H", len(entries))
for tag, typ, count, value in entries:
    tiff += struct.pack("<HHI", tag, typ, count) + (struct.pack("<HH", value, 0) if typ == 3 else struct.pack("<I", value))
tiff += struct.pack("<I", 0) + thumb
app1 = b"Exif\0\0" + tiff
with open(OUT + "exif_thumbnail.jpg", "wb") as f:
    f.write(plain[:2] + b"\xFF\xE1" + struct.pack(">H", len(app1) + 2) + app1 + plain[2:])
