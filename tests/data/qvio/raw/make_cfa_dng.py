#!/usr/bin/env python3
"""Writes cfa.dng: a small camera raw file as a DNG holds it, built tag by
tag with nothing but the standard library.

One plane of 16-bit samples (12 bits used, white level 4095) behind an RGGB
colour filter, 64 x 32 pixels in four vertical bands of 16: red, green, blue
and grey. The colour matrix is the one from CIE XYZ (D65) to linear sRGB, so
the camera's colours are sRGB's own; the as-shot neutral is 1, 1, 1. A linear
development gives each band its three values over 4095:

    band 0  2800  700  700      band 2   700  700 2800
    band 1   700 2800  700      band 3  1400 1400 1400

Check: tiffinfo cfa.dng; raw-identify -v cfa.dng (libraw-bin).
Run: python3 make_cfa_dng.py (writes cfa.dng beside this script).
"""
import os
import struct

WIDTH, HEIGHT, BAND = 64, 32, 16
WHITE = 4095
BANDS = [(2800, 700, 700), (700, 2800, 700), (700, 700, 2800), (1400, 1400, 1400)]
PATTERN = [[0, 1], [1, 2]]  # colour of (row % 2, column % 2): R G / G B

# CIE XYZ (D65) to linear sRGB (IEC 61966-2-1), the DNG ColorMatrix1.
XYZ_TO_SRGB = [3.2404542, -1.5371385, -0.4985314,
               -0.9692660, 1.8760108, 0.0415560,
               0.0556434, -0.2040259, 1.0572252]

BYTE, ASCII, SHORT, LONG, RATIONAL, SRATIONAL = 1, 2, 3, 4, 5, 10
SIZES = {BYTE: 1, ASCII: 1, SHORT: 2, LONG: 4, RATIONAL: 8, SRATIONAL: 8}


def samples():
    out = bytearray()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            out += struct.pack('<H', BANDS[x // BAND][PATTERN[y % 2][x % 2]])
    return bytes(out)


def packed(kind, values):
    if kind == ASCII:
        return values.encode('ascii') + b'\0'
    if kind == BYTE:
        return bytes(values)
    if kind == SHORT:
        return struct.pack('<%dH' % len(values), *values)
    if kind == LONG:
        return struct.pack('<%dI' % len(values), *values)
    if kind == RATIONAL:
        return b''.join(struct.pack('<II', n, d) for n, d in values)
    return b''.join(struct.pack('<ii', n, d) for n, d in values)


def write(path):
    pixels = samples()
    denominator = 10000000
    matrix = [(round(v * denominator), denominator) for v in XYZ_TO_SRGB]
    entries = [
        (254, LONG, [0]),
        (256, LONG, [WIDTH]),
        (257, LONG, [HEIGHT]),
        (258, SHORT, [16]),
        (259, SHORT, [1]),
        (262, SHORT, [32803]),  # colour filter array
        (271, ASCII, 'Vellichrome'),
        (272, ASCII, 'CFA Test'),
        (273, LONG, [0]),  # strip offset, set below
        (274, SHORT, [1]),
        (277, SHORT, [1]),
        (278, LONG, [HEIGHT]),
        (279, LONG, [len(pixels)]),
        (284, SHORT, [1]),
        (33421, SHORT, [2, 2]),  # CFARepeatPatternDim
        (33422, BYTE, [0, 1, 1, 2]),  # CFAPattern
        (50706, BYTE, [1, 4, 0, 0]),  # DNGVersion
        (50707, BYTE, [1, 1, 0, 0]),  # DNGBackwardVersion
        (50708, ASCII, 'Vellichrome CFA Test'),  # UniqueCameraModel
        (50710, BYTE, [0, 1, 2]),  # CFAPlaneColor
        (50711, SHORT, [1]),  # CFALayout
        (50714, LONG, [0]),  # BlackLevel
        (50717, LONG, [WHITE]),  # WhiteLevel
        (50721, SRATIONAL, matrix),  # ColorMatrix1
        (50728, RATIONAL, [(1, 1)] * 3),  # AsShotNeutral
        (50778, SHORT, [21]),  # CalibrationIlluminant1: D65
    ]
    ifd_at = 8
    ifd_size = 2 + 12 * len(entries) + 4
    data_at = ifd_at + ifd_size
    extra = bytearray()
    blobs = []
    for tag, kind, values in entries:
        blob = packed(kind, values)
        count = len(blob) // SIZES[kind]
        if len(blob) <= 4:
            field = blob.ljust(4, b'\0')
        else:
            if (data_at + len(extra)) % 2:
                extra += b'\0'
            field = struct.pack('<I', data_at + len(extra))
            extra += blob
        blobs.append((tag, kind, count, field))
    pixels_at = data_at + len(extra)
    pixels_at += pixels_at % 2
    ifd = bytearray(struct.pack('<H', len(blobs)))
    for tag, kind, count, field in blobs:
        if tag == 273:
            field = struct.pack('<I', pixels_at)
        ifd += struct.pack('<HHI', tag, kind, count) + field
    ifd += struct.pack('<I', 0)
    out = bytearray(b'II' + struct.pack('<HI', 42, ifd_at)) + ifd + extra
    out += b'\0' * (pixels_at - len(out))
    out += pixels
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    write(os.path.join(os.path.dirname(os.path.abspath(__file__)), 'cfa.dng'))
