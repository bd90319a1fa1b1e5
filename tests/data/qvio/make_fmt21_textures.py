#!/usr/bin/python3
# Makes the Photo CD pack and the mental ray textures of the identification
# test and the fuzz seeds. No tool at hand writes these formats, so they are
# built here from the formats' description. Run it from this folder:
#
#     /usr/bin/python3 make_fmt21_textures.py
#
#  - pack.pcd: "PCD_IPI" at 2048 and the plain 192 x 128, 384 x 256 and
#    768 x 512 images at sectors 4, 23 and 96 (luma (x + 3y) mod 256,
#    chroma 156 and 137); small.pcd holds the first two only.
#  - tiny.map: a 3 x 2 memory-mapped texture of 8-bit runs, bottom row first.
#  - tiny.ct: a 3 x 2 colour texture of RGB bytes, bottom row first.
import struct

SECTOR = 2048


def plain(w, h):
    out = bytearray()
    for k in range(h // 2):
        for r in range(2):
            out += bytes(((x + 3 * (2 * k + r)) & 255) for x in range(w))
        out += bytes([156]) * (w // 2) + bytes([137]) * (w // 2)
    return out


def pack(sizes):
    data = bytearray(SECTOR * 4)
    data[SECTOR:SECTOR + 7] = b"PCD_IPI"
    for sector, w, h in sizes:
        image = plain(w, h)
        end = sector * SECTOR + len(image)
        if len(data) < end:
            data += bytes(end - len(data))
        data[sector * SECTOR:end] = image
    return bytes(data)


with open("fmt21/pack.pcd", "wb") as f:
    f.write(pack([(4, 192, 128), (23, 384, 256), (96, 768, 512)]))
with open("fmt21/small.pcd", "wb") as f:
    f.write(pack([(4, 192, 128)]))

w, h = 3, 2
rows = bytearray()
for row in range(h):
    for c in range(3):
        rows += bytes(40 * row + 10 * c + x for x in range(w))
head = struct.pack("<III", 0x4D497478, 2, 1) + bytes(140) + struct.pack("<IIII", w, h, 8, 3) + bytes(16)
table = b"".join(struct.pack("<IIII", 16 * h + 3 * w * i, 16 * h + 3 * w * i + w, 16 * h + 3 * w * i + 2 * w, 0)
                 for i in range(h))
with open("fmt21/tiny.map", "wb") as f:
    f.write(head + table + rows)

with open("fmt21/tiny.ct", "wb") as f:
    f.write(struct.pack(">BBHHH", 2, 0, w, h, 0) + bytes(range(3 * w * h)))
