#!/usr/bin/python3
# Makes the native-format fixtures of the I/O library's tests with Pillow
# (Debian package python3-pil): multi-page TIFF files whose pages carry a
# hand-built layer record in tag 50256, in layouts our own writer never
# makes (interleaved RGB, 16-bit samples, float pages in an 8-bit file, a
# page of an unknown kind). Run it from this folder:
#
#     /usr/bin/python3 make_fixtures.py
#
# The pixel values are formulas the tests compute again.
import struct

from PIL import Image, TiffImagePlugin

MAGIC = b"Vellichrome\0"


def record(kind, index, full=False):
    """A layer record: the head, the kind entry, for a full record the
    colour, float colour, placements and opacities entries, the end entry."""
    out = MAGIC + struct.pack("<II", 5, 1) + struct.pack("<IIII", 1, 16, kind, index)
    if full:
        out += struct.pack("<II4B", 2, 12, 200, 100, 50, 0)
        out += struct.pack("<II3f", 6, 20, 0.75, 0.5, 0.25)
        out += struct.pack("<II", 4, 704) + bytes(696)
        out += struct.pack("<II10H4I", 5, 44, 256, 128, 256, 256, 256, 256, 256, 256, 256, 256, 0, 0, 0, 0)
    return out + struct.pack("<II", 0, 0)


def tags(rec):
    ifd = TiffImagePlugin.ImageFileDirectory_v2()
    ifd[50256] = rec
    ifd.tagtype[50256] = 7  # UNDEFINED
    return ifd


def page(mode, w, h, value):
    im = Image.new(mode, (w, h))
    im.putdata([value(x, y) for y in range(h) for x in range(w)])
    return im


def write(path, pages):
    with TiffImagePlugin.AppendingTiffWriter(path, True) as tf:
        for im, rec in pages:
            im.save(tf, format="TIFF", tiffinfo=tags(rec))
            tf.newFrame()


W, H = 16, 12
rgb = lambda x, y: ((x * 13 + y) % 256, (y * 17 + x) % 256, (x + y) % 256)

# An 8-bit interleaved RGB base, a float paint layer, a 16-bit paint layer,
# a page of kind 9 (unknown: skipped), an 8-bit image layer and its mask.
write("native/pillow_mixed.vls", [
    (page("RGB", W, H, rgb), record(1, 0)),
    (page("F", W, H, lambda x, y: x * 0.125 + y), record(2, 0, True)),
    (page("I;16", W, H, lambda x, y: x * 4000 + y), record(2, 1, True)),
    (page("L", W, H, lambda x, y: 9), record(9, 2)),
    (page("RGB", 8, 6, lambda x, y: (x, y, 7)), record(3, 3, True)),
    (page("L", 8, 6, lambda x, y: x * 30), record(4, 3, True)),
])

# A 16-bit base: it loads as float through the 16-bit table.
write("native/pillow_16bit_base.vls", [
    (page("I;16", W, H, lambda x, y: x * 4369), record(1, 0)),
])

# A plain multi-page TIFF without tag 50256 is not ours.
Image.new("RGB", (W, H), (1, 2, 3)).save("native/plain.tif")
