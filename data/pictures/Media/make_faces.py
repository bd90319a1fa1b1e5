#!/usr/bin/env python3
"""Writes the 48 x 48 faces of the media presets (the pictures the media
panel's menu shows) as readable picture sources, one <preset>.pic each.

Each face is a sample stroke across light paper, drawn the way the preset
paints: a sprayed curve for the airbrushes, a hard line for the pencil and
the pen, a grainy band for the chalk, a wide soft band for the big brush,
two colours pulled into each other for the smudge and the blur, and small
stamps for the picture brush. The build turns the sources into ILBM files
(data/tools/make_pictures.cpp). Run it from this folder to make the files
again; the output is the same on every run.
"""
import math
import random

SIZE = 48
PAPER = (0xF4, 0xF1, 0xEA)
SYMBOLS = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ+-*=%&@$?!<>"


def path_y(x, lift=0.0):
    """The sample stroke: a wave from left to right."""
    return 24 + lift + 9 * math.sin((x - 4) / (SIZE - 8) * 2 * math.pi)


def distance_to_path(x, y):
    """Distance of (x, y) to the stroke, sampled along it."""
    best = 1e9
    for i in range(0, 4 * SIZE):
        px = 4 + i * (SIZE - 8) / (4 * SIZE)
        d = math.hypot(x - px, y - path_y(px))
        best = min(best, d)
    return best


def blank():
    return [[PAPER for _ in range(SIZE)] for _ in range(SIZE)]


def mix(under, ink, cover):
    cover = max(0.0, min(1.0, cover))
    return tuple(round(u + (i - u) * cover) for u, i in zip(under, ink))


def band(face, ink, width, soft, grain=None):
    """A band along the stroke: solid up to width / 2, falling off over soft."""
    half = width / 2
    for y in range(SIZE):
        for x in range(SIZE):
            if x < 3 or x > SIZE - 4:
                continue
            d = distance_to_path(x + 0.5, y + 0.5)
            cover = 1.0 if d <= half else max(0.0, 1 - (d - half) / soft) if soft else 0.0
            if grain:
                cover *= grain(x, y)
            if cover > 0:
                face[y][x] = mix(face[y][x], ink, cover)


def spray(face, ink, spread, dots, strength, seed):
    rng = random.Random(seed)
    for _ in range(dots):
        px = rng.uniform(4, SIZE - 5)
        x = int(px + rng.gauss(0, spread / 2))
        y = int(path_y(px) + rng.gauss(0, spread))
        if 0 <= x < SIZE and 0 <= y < SIZE:
            face[y][x] = mix(face[y][x], ink, strength)


def airbrush(face):
    spray(face, (0x30, 0x60, 0xC0), 1.6, 1400, 0.5, 1)


def soft_airbrush(face):
    spray(face, (0x50, 0x90, 0xD0), 6.0, 1400, 0.2, 2)


def pencil(face):
    band(face, (0x40, 0x40, 0x48), 1.2, 0.6)


def pen(face):
    band(face, (0x10, 0x10, 0x18), 3.5, 0.5)


def chalk(face):
    rng = random.Random(3)
    holes = [[rng.random() for _ in range(SIZE)] for _ in range(SIZE)]
    band(face, (0xD0, 0x40, 0x30), 8, 1.5, lambda x, y: 0.0 if holes[y][x] < 0.3 else 0.55 + 0.45 * holes[y][x])


def big_soft_brush(face):
    band(face, (0x20, 0x80, 0x50), 6, 9)


def two_colours(face, left, right, pull):
    """Left half one colour, right half another, the border pulled along the
    stroke over `pull` pixels."""
    for y in range(SIZE):
        for x in range(SIZE):
            if 8 <= y < SIZE - 8 and 4 <= x < SIZE - 4:
                d = distance_to_path(x + 0.5, y + 0.5)
                reach = max(0.0, pull - d) if d < pull else 0.0
                t = (x - SIZE / 2 + reach) / 6.0
                t = max(0.0, min(1.0, 0.5 + t))
                face[y][x] = mix(left, right, t)


def smudge(face):
    two_colours(face, (0xE0, 0xB0, 0x20), (0x90, 0x30, 0x90), 10)


def blur(face):
    for y in range(8, SIZE - 8):
        for x in range(4, SIZE - 4):
            d = distance_to_path(x + 0.5, y + 0.5)
            edge = 1.0 if d < 7 else 0.25
            t = max(0.0, min(1.0, 0.5 + (x - SIZE / 2) / (14.0 * edge)))
            face[y][x] = mix((0x20, 0x50, 0x90), (0xF0, 0xE0, 0x90), t)


def picture_stamp(face):
    colours = [(0xD0, 0x40, 0x40), (0x40, 0xA0, 0x50), (0x40, 0x60, 0xD0)]
    for i, px in enumerate(range(7, SIZE - 6, 9)):
        cy = round(path_y(px))
        ink = colours[i % len(colours)]
        for y in range(cy - 3, cy + 4):
            for x in range(px - 3, px + 4):
                if 0 <= x < SIZE and 0 <= y < SIZE:
                    inner = abs(x - px) < 3 and abs(y - cy) < 3
                    face[y][x] = ink if inner else (0x30, 0x30, 0x30)


FACES = {
    "AirBrush": ("The standard airbrush: a close, fine spray.", airbrush),
    "SoftAirBrush": ("A soft airbrush: a wide, light spray.", soft_airbrush),
    "Pencil": ("A hard pencil: a thin line.", pencil),
    "Pen": ("An ink pen: a solid line.", pen),
    "Chalk": ("Chalk: a grainy band.", chalk),
    "BigSoftBrush": ("A big soft brush: a wide band with soft edges.", big_soft_brush),
    "Smudge": ("The smudge: colours pulled along the stroke.", smudge),
    "Blur": ("The blur: edges softened under the stroke.", blur),
    "PictureStamp": ("The picture brush: the picture stamped along the stroke.", picture_stamp),
}


def quantised(face, step):
    return [[tuple(min(255, (c // step) * step + step // 2) if step > 1 else c for c in p) for p in row]
            for row in face]


def write(name, about, face):
    step = 1
    while True:
        q = quantised(face, step)
        colours = []
        for row in q:
            for p in row:
                if p not in colours:
                    colours.append(p)
        if len(colours) <= len(SYMBOLS):
            break
        step *= 2
    # The paper is colour 0 (the background).
    paper = q[0][0]
    colours.remove(paper)
    colours.insert(0, paper)
    symbol = {c: SYMBOLS[i] for i, c in enumerate(colours)}
    with open(name + ".pic", "w") as out:
        out.write("# %s\n# Made by make_faces.py.\n" % about)
        out.write("size %d %d\n" % (SIZE, SIZE))
        for c in colours:
            out.write("colour %s %02x%02x%02x\n" % (symbol[c], *c))
        out.write("pixels\n")
        for row in q:
            out.write("".join(symbol[p] for p in row) + "\n")


def main():
    for name, (about, draw) in FACES.items():
        face = blank()
        draw(face)
        write(name, about, face)


if __name__ == "__main__":
    main()
