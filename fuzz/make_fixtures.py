#!/usr/bin/env python3
"""Makes the crash fixtures that are built from pictures rather than found by
a fuzzer, and the binary seeds of the targets whose inputs are records of
the program's own (swatch files, FTP profiles, the scanner helper's replies,
layer records). Pictures come from ImageMagick's convert; the damage is done
here.

    python3 fuzz/make_fixtures.py   (from the source folder)
"""
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def convert(*args):
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "out." + args[-1])
        subprocess.run(["convert", *args[:-1], out], check=True)
        with open(out, "rb") as f:
            return f.read()


def segments(jpeg):
    """The marker segments before the scan: (marker, whole segment bytes)."""
    at, found = 2, []
    while at < len(jpeg) and jpeg[at] == 0xFF:
        marker = jpeg[at + 1]
        if marker == 0xDA:
            found.append((marker, jpeg[at:]))
            break
        length = struct.unpack(">H", jpeg[at + 2:at + 4])[0]
        found.append((marker, jpeg[at:at + 2 + length]))
        at += 2 + length
    return found


def exif_with_thumbnail(thumbnail):
    """An APP1 Exif segment: an empty IFD0 and IFD1 naming the thumbnail."""
    ifd0 = 8
    ifd1 = ifd0 + 2 + 4
    data = ifd1 + 2 + 2 * 12 + 4
    tiff = b"II*\x00" + struct.pack("<I", ifd0)
    tiff += struct.pack("<H", 0) + struct.pack("<I", ifd1)
    tiff += struct.pack("<H", 2)
    tiff += struct.pack("<HHII", 0x0201, 4, 1, data)
    tiff += struct.pack("<HHII", 0x0202, 4, 1, len(thumbnail))
    tiff += struct.pack("<I", 0)
    tiff += thumbnail
    body = b"Exif\x00\x00" + tiff
    return b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body


def write(path, data):
    with open(os.path.join(HERE, path), "wb") as f:
        f.write(data)


def main():
    # A JPEG whose Exif thumbnail has a frame header but no quantisation
    # tables: its header reads, its decoding cannot start.
    thumbnail = convert("-size", "8x8", "xc:red", "jpg")
    thumbnail = b"\xff\xd8" + b"".join(s for m, s in segments(thumbnail) if m != 0xDB)
    picture = convert("-size", "16x16", "gradient:blue-yellow", "jpg")
    write("crashes/jpeg/exif_thumbnail_that_cannot_start_leaked_its_planes",
          picture[:2] + exif_with_thumbnail(thumbnail) + picture[2:])

    # Pictures cut off in their pixel data: the JPEG is a damaged load, with
    # a buffer; the PNG seeds the clipboard's paste.
    jpeg = convert("-size", "64x48", "plasma:fractal", "-seed", "5", "jpg")
    write("crashes/identify/cut_off_jpeg_is_a_damaged_load", jpeg[:len(jpeg) * 2 // 3])
    png = convert("-size", "32x24", "gradient:red-blue", "-define", "png:compression-level=0", "png")
    write("corpus/clipboard/cut_off_png", png[:len(png) * 2 // 3])


def le32(*words):
    return b"".join(struct.pack("<I", w) for w in words)


def layer_record(mode_text):
    """A layer record (qvio/vls_record.h): kind 2 (paint layer), index 0, a
    paint colour and the mode's stored-object text."""
    text = mode_text.encode() + b"\x00"
    return (b"Vellichrome\x00" + le32(5, 1) + le32(1, 16, 2, 0) + le32(2, 12) + bytes([200, 40, 10, 0]) +
            le32(3, 8 + len(text)) + text + le32(0, 0))


def seeds():
    os.makedirs(os.path.join(HERE, "corpus/swatches"), exist_ok=True)
    head = le32(0x52474233, 0x3246434D, 1)
    write("corpus/swatches/three", head + le32(3) + b"".join(struct.pack("<3f", i / 3, 0.5, 1 - i / 3) for i in range(3)))
    write("corpus/swatches/count_beyond_records", head + le32(300) + struct.pack("<3f", 0.1, 0.2, 0.3))

    os.makedirs(os.path.join(HERE, "corpus/ftpprofile"), exist_ok=True)
    profile = bytearray(648)
    for offset, text in ((0, b"ftp.example.org"), (256, b"painter"), (384, b"/pictures/incoming")):
        profile[offset:offset + len(text)] = text
    profile[640:648] = le32(1, 1)
    write("corpus/ftpprofile/studio", bytes(profile))
    full = bytearray(b"s" * 648)
    write("corpus/ftpprofile/fields_without_ends", bytes(full))

    os.makedirs(os.path.join(HERE, "corpus/scanreply"), exist_ok=True)
    listing = b"test:0\tNoname frontend-tester\nnet:host:x\tVendor Model\n"
    write("corpus/scanreply/device_list", b"\x00" + le32(0x44455653, len(listing)) + listing)
    image = le32(2, 2, 0, 0) + bytes(range(6)) + b"\x00\x00" + bytes(range(6, 12)) + b"\x00\x00"
    write("corpus/scanreply/image_2x2", b"\x01" + le32(0x54574149, len(image)) + image)
    message = b"The scanner test:9 cannot be opened."
    write("corpus/scanreply/failure", b"\x01" + le32(0x4641494C, len(message)) + message)

    os.makedirs(os.path.join(HERE, "corpus/modesettings"), exist_ok=True)
    modes = {
        "posterize": "PosterizeMode\n{\n\tQv_SetPosterizeShift,\t3,\n}\n",
        "gaussian_blur": "GaussianBlurMode\n{\n}\n",
        "motion_blur": "MotionBlurMode\n{\n}\n",
        "median": "MedianMode\n{\n}\n",
        "levels": "LevelsMode\n{\n}\n",
        "convolve": "ConvolveMode\n{\n}\n",
        "displace_map": "DisplaceMapMode\n{\n}\n",
    }
    for name, text in modes.items():
        write("corpus/modesettings/" + name, layer_record(text))


if __name__ == "__main__":
    seeds()
    main()
