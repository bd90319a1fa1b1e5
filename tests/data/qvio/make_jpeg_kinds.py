#!/usr/bin/python3
# Makes the fixtures of the JPEG kinds the reader refuses as not read (not
# as damaged): libjpeg-turbo's cjpeg (libjpeg-turbo-progs) writes the
# pattern as a baseline JPEG, and its frame header is then changed to say
# that the data is lossless (frame marker C3), hierarchical (C5) or of 12
# bits a sample. No tool here writes those kinds; djpeg, ImageMagick and
# libvips all refuse the files so made at their headers, naming the kind.
# Run it from this folder:
#
#     /usr/bin/python3 make_jpeg_kinds.py
import subprocess

OUT = "webfmt/"

baseline = subprocess.run(["cjpeg", "-quality", "95", OUT + "pattern.ppm"], stdout=subprocess.PIPE,
                          check=True).stdout
frame = baseline.index(b"\xff\xc0")  # marker, length (2 bytes), precision


def changed(at, byte):
    return baseline[:at] + bytes([byte]) + baseline[at + 1:]


for name, data in (("cjpeg_lossless_header.jpg", changed(frame + 1, 0xC3)),
                   ("cjpeg_hierarchical_header.jpg", changed(frame + 1, 0xC5)),
                   ("cjpeg_12bit_header.jpg", changed(frame + 4, 12))):
    with open(OUT + name, "wb") as f:
        f.write(data)
