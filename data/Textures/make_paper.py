#!/usr/bin/env python3
"""Writes the paper textures of data/Textures/Paper as plain-text PGM tiles.

Each tile is 64 x 64 grey levels that repeat seamlessly: sums of sine waves
whose periods divide the tile, plus a seeded value noise wrapped at the
edges. Run it from this folder to make the files again.
"""
import math
import random

SIZE = 64


def wrapped_noise(rng, cells):
    grid = [[rng.random() for _ in range(cells)] for _ in range(cells)]
    step = SIZE / cells

    def at(x, y):
        gx, gy = x / step, y / step
        x0, y0 = int(gx) % cells, int(gy) % cells
        x1, y1 = (x0 + 1) % cells, (y0 + 1) % cells
        fx, fy = gx - int(gx), gy - int(gy)
        top = grid[y0][x0] * (1 - fx) + grid[y0][x1] * fx
        bottom = grid[y1][x0] * (1 - fx) + grid[y1][x1] * fx
        return top * (1 - fy) + bottom * fy

    return at


def tile(name, seed, base, spread, waves, cells):
    rng = random.Random(seed)
    noise = wrapped_noise(rng, cells)
    rows = []
    for y in range(SIZE):
        row = []
        for x in range(SIZE):
            v = base + spread * (noise(x, y) - 0.5)
            for (kx, ky, amp) in waves:
                v += amp * math.sin(2 * math.pi * (kx * x + ky * y) / SIZE)
            row.append(max(0, min(255, int(round(v)))))
        rows.append(row)
    with open(f"Paper/{name}.pgm", "w") as out:
        out.write(f"P2\n# Vellichrome paper texture {name}\n{SIZE} {SIZE}\n255\n")
        for row in rows:
            out.write(" ".join(str(v) for v in row) + "\n")


tile("Watercolour", 1, 210, 60, [], 8)
tile("Canvas", 2, 190, 30, [(4, 0, 18), (0, 4, 18)], 16)
tile("Laid", 3, 200, 24, [(0, 16, 14)], 16)
tile("Rough", 4, 180, 90, [], 32)
