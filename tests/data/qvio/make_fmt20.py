#!/usr/bin/python3
# Makes the fixtures of the ILBM, PCX, Photoshop, Radiance, Sun raster and
# SGI tests (tests/data/qvio/fmt20/) with tools no one here wrote: netpbm
# (ppmtoilbm, ppmtopcx, pnmtorast, pnmtosgi), ImageMagick 6
# (convert-im6.q16) and libvips (vips). Run it from this folder:
#
#     /usr/bin/python3 make_fmt20.py
#
# Every picture is one of the patterns below, which the tests compute again
# (tests/qvio/formats_testutil.h). IFF DEEP and Maya IFF have no outside writer:
# their files are built here, and in their tests, from the format's
# description.
import os
import struct
import subprocess

OUT = "fmt20"
W, H = 7, 5        # odd width: every row padding rule is exercised
HW, HH = 12, 5     # Radiance: wide enough for run-length scanlines
BW, BH = 19, 15    # more than 256 colours: netpbm writes 24-bit Sun rasters


def rgb(x, y):
    return ((x * 37 + y * 11) % 256, (x * 5 + y * 53) % 256, (x * x + y * 29 + 7) % 256)


def few(x, y):
    """At most 16 colours, so palette writers keep a palette."""
    v = ((x + 2 * y) % 4) * 85
    return (v, 255 - v, (x % 2) * 200)


def grey(x, y):
    return (x * 31 + y * 17) % 256


def hdr(x, y):
    """Below 1: the ImageMagick 6 here clamps what it converts to [0, 1]."""
    return ((x + 1) * (y + 1) / 80.0, 2.0 ** (x - 12), 0.05 * (x + y) + 0.01)


def ppm(path, w, h, pixel, maxval=255):
    with open(path, "wb") as f:
        f.write(b"P6\n%d %d\n%d\n" % (w, h, maxval))
        for y in range(h):
            for x in range(w):
                for v in pixel(x, y):
                    f.write(struct.pack(">H", v) if maxval > 255 else bytes([v]))


def pgm(path, w, h, pixel):
    with open(path, "wb") as f:
        f.write(b"P5\n%d %d\n255\n" % (w, h))
        f.write(bytes(pixel(x, y) for y in range(h) for x in range(w)))


def pbm(path, w, h, bit):
    with open(path, "wb") as f:
        f.write(b"P4\n%d %d\n" % (w, h))
        for y in range(h):
            row = bytearray((w + 7) // 8)
            for x in range(w):
                if bit(x, y):
                    row[x // 8] |= 0x80 >> (x % 8)
            f.write(bytes(row))


def pfm(path, w, h, pixel):
    """Little-endian PFM: rows from the bottom up."""
    with open(path, "wb") as f:
        f.write(b"PF\n%d %d\n-1.0\n" % (w, h))
        for y in reversed(range(h)):
            for x in range(w):
                f.write(struct.pack("<3f", *pixel(x, y)))


def run(args, out=None):
    if out is None:
        subprocess.run(args, check=True)
        return
    with open(out, "wb") as f:
        subprocess.run(args, check=True, stdout=f)


def flip_radiance(src, dst, w):
    """A bottom-up copy ("+Y") of a flat top-down Radiance file."""
    data = open(src, "rb").read()
    at = data.index(b"\n\n") + 2
    line_end = data.index(b"\n", at) + 1
    rows = data[line_end:]
    row = 4 * w
    assert len(rows) % row == 0, "flat scanlines expected"
    h = len(rows) // row
    flipped = b"".join(rows[i * row:(i + 1) * row] for i in reversed(range(h)))
    open(dst, "wb").write(data[:at] + b"+Y %d +X %d\n" % (h, w) + flipped)


def chunk(cid, data, align=2):
    out = cid + struct.pack(">I", len(data)) + data
    return out + b"\0" * (-len(out) % align)


def deep(path, w, h, pixel):
    """An IFF DEEP picture built from the format's description."""
    body = b"".join(bytes(pixel(x, y)) for y in range(h) for x in range(w))
    chunks = chunk(b"DGBL", struct.pack(">HHHBB", w, h, 0, 22, 22))
    chunks += chunk(b"DPEL", struct.pack(">I6H", 3, 1, 8, 2, 8, 3, 8)) + chunk(b"DBOD", body)
    open(path, "wb").write(b"FORM" + struct.pack(">I", 4 + len(chunks)) + b"DEEP" + chunks)


def maya(path, w, h, pixel):
    """A Maya IFF image of one raw 8-bit RGB tile (planes blue, green, red,
    rows from the bottom up), built from the format's description."""
    planes = b"".join(bytes(pixel(x, y)[c] for y in reversed(range(h)) for x in range(w)) for c in (2, 1, 0))
    tile = chunk(b"RGBA", struct.pack(">4H", 0, 0, w - 1, h - 1) + planes, 4)
    header = chunk(b"TBHD", struct.pack(">IIHHIHHI", w, h, 1, 1, 1, 0, 1, 0), 4)
    group = b"FOR4" + struct.pack(">I", 4 + len(tile)) + b"TBMP" + tile
    body = header + group
    open(path, "wb").write(b"FOR4" + struct.pack(">I", 4 + len(body)) + b"CIMG" + body)


def main():
    os.makedirs(OUT, exist_ok=True)
    tmp = OUT + "/tmp"
    os.makedirs(tmp, exist_ok=True)
    ppm(tmp + "/rgb.ppm", W, H, rgb)
    ppm(tmp + "/big.ppm", BW, BH, rgb)
    ppm(tmp + "/few.ppm", W, H, few)
    ppm(tmp + "/rgb16.ppm", W, H, lambda x, y: tuple(v * 256 + 0x5A for v in rgb(x, y)), 65535)
    pgm(tmp + "/grey.pgm", W, H, grey)
    pbm(tmp + "/mono.pbm", 10, H, lambda x, y: (x + y) % 3 == 0)
    # This pnmtorast loses the bits behind the first byte of a wider 1-bit row.
    pbm(tmp + "/mono8.pbm", 8, H, lambda x, y: (x + y) % 3 == 0)
    pfm(tmp + "/hdr.pfm", HW, HH, hdr)
    pfm(tmp + "/hdr7.pfm", W, H, hdr)

    # ILBM (netpbm): 24 planes packed and plain, a palette picture.
    run(["ppmtoilbm", "-24force", "-compress", tmp + "/rgb.ppm"], OUT + "/netpbm_24.iff")
    run(["ppmtoilbm", "-24force", "-cmethod", "none", tmp + "/rgb.ppm"], OUT + "/netpbm_24_plain.iff")
    run(["ppmtoilbm", "-compress", tmp + "/few.ppm"], OUT + "/netpbm_cmap.iff")

    # PCX: three planes, a palette, 1 bit (netpbm and ImageMagick); xmin 10.
    run(["ppmtopcx", "-24bit", "-xpos", "10", tmp + "/rgb.ppm"], OUT + "/netpbm_24.pcx")
    run(["ppmtopcx", "-8bit", tmp + "/few.ppm"], OUT + "/netpbm_8.pcx")
    run(["convert-im6.q16", tmp + "/rgb.ppm", "-type", "TrueColor", "pcx:" + OUT + "/im_24.pcx"])
    run(["ppmtopcx", tmp + "/mono.pbm"], OUT + "/netpbm_1.pcx")

    # Photoshop (ImageMagick): 8 and 16 bits, packed and raw, grey, indexed.
    for depth in (8, 16):
        src = tmp + ("/rgb.ppm" if depth == 8 else "/rgb16.ppm")
        run(["convert-im6.q16", src, "-depth", str(depth), "-compress", "RLE", OUT + "/im_%d_rle.psd" % depth])
        run(["convert-im6.q16", src, "-depth", str(depth), "-compress", "None", OUT + "/im_%d_raw.psd" % depth])
    run(["convert-im6.q16", tmp + "/grey.pgm", "-depth", "8", "-compress", "RLE", OUT + "/im_grey.psd"])
    run(["convert-im6.q16", tmp + "/few.ppm", "-type", "Palette", "-depth", "8", "-compress", "None",
         OUT + "/im_indexed.psd"])
    run(["convert-im6.q16", tmp + "/mono.pbm", "-type", "Bilevel", "-depth", "1", "-compress", "None",
         OUT + "/im_bitmap.psd"])

    # Radiance (libvips and ImageMagick): run-length and flat, top-down and
    # bottom-up.
    # This libvips misreads little-endian PFM files, so its input is
    # ImageMagick's Radiance file.
    run(["convert-im6.q16", tmp + "/hdr.pfm", OUT + "/im_rle.hdr"])
    run(["convert-im6.q16", tmp + "/hdr7.pfm", tmp + "/hdr7.hdr"])
    run(["vips", "copy", OUT + "/im_rle.hdr", OUT + "/vips_rle.hdr"])
    run(["vips", "copy", tmp + "/hdr7.hdr", OUT + "/vips_flat.hdr"])
    flip_radiance(OUT + "/vips_flat.hdr", OUT + "/vips_flat_up.hdr", W)

    # Sun raster (netpbm and ImageMagick): 24-bit (netpbm chooses plain
    # coding for it), 8-bit with a map, plain and run-length, 1 bit; ImageMagick writes
    # red, green, blue order (type 3).
    run(["pnmtorast", "-standard", tmp + "/big.ppm"], OUT + "/netpbm_24.ras")
    run(["pnmtorast", "-standard", tmp + "/few.ppm"], OUT + "/netpbm_8.ras")
    run(["pnmtorast", "-rle", tmp + "/rgb.ppm"], OUT + "/netpbm_8_rle.ras")
    run(["pnmtorast", "-standard", tmp + "/mono8.pbm"], OUT + "/netpbm_1.ras")
    run(["convert-im6.q16", tmp + "/rgb.ppm", "-type", "TrueColor", "sun:" + OUT + "/im_24.ras"])

    # SGI (netpbm and ImageMagick): run-length and verbatim, 8 and 16 bits,
    # grey.
    run(["pnmtosgi", "-rle", tmp + "/rgb.ppm"], OUT + "/netpbm_rle.rgb")
    run(["pnmtosgi", "-verbatim", tmp + "/rgb.ppm"], OUT + "/netpbm_verbatim.rgb")
    run(["pnmtosgi", "-rle", tmp + "/rgb16.ppm"], OUT + "/netpbm_16_rle.rgb")
    run(["pnmtosgi", "-verbatim", tmp + "/rgb16.ppm"], OUT + "/netpbm_16_verbatim.rgb")
    run(["pnmtosgi", "-rle", tmp + "/grey.pgm"], OUT + "/netpbm_grey.rgb")
    run(["convert-im6.q16", tmp + "/rgb.ppm", "-compress", "RLE", "sgi:" + OUT + "/im_rle.rgb"])

    # IFF DEEP and Maya IFF: no outside writer; built by hand.
    deep(OUT + "/hand.deep.iff", W, H, rgb)
    maya(OUT + "/hand.maya.iff", W, H, rgb)

    for name in os.listdir(tmp):
        os.remove(os.path.join(tmp, name))
    os.rmdir(tmp)


if __name__ == "__main__":
    main()
