#!/usr/bin/env python3
"""Draws the small layers the golden-output test fills (tests/golden/fixtures/), each as an 8-bit
and a 16-bit PAM (the test makes the 32-bit layer from the 16-bit one). Standard library only.

  make-golden-fixtures.py [DIR]      DIR defaults to tests/golden/fixtures

The layers are irregular on purpose: shapes change along y as much as along x, no layer is
square, and together they hold a ring (an opaque region with a hole, transparency around it),
regions touching every edge of the layer, gaps a few pixels wide, several separate regions,
soft (partly transparent) edges, a gray layer, a selection, and a layer wider than one render
tile. Redrawing them changes every golden: do it only together with a regeneration.
"""
import math
import os
import struct
import sys


def write_pam(path, width, height, channels, maxval, samples):
    tupltype = {1: "GRAYSCALE", 2: "GRAYSCALE_ALPHA", 4: "RGB_ALPHA"}[channels]
    body = struct.pack(">%dH" % len(samples), *samples) if maxval > 255 else bytes(samples)
    header = "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n" % (
        width, height, channels, maxval, tupltype)
    with open(path, "wb") as f:
        f.write(header.encode("ascii") + body)


def ramp(distance, softness):
    """Opacity 1 inside (distance < 0), falling to 0 over `softness` pixels outside."""
    if softness <= 0:
        return 1.0 if distance < 0 else 0.0
    return min(1.0, max(0.0, 0.5 - distance / softness))


def ring(x, y):
    # An opaque ring around a hole; its right half has a soft outer edge.
    d = math.hypot((x - 17.0) / 1.15, y - 14.0)
    if d < 4.5:
        return 0.0
    return ramp(d - 11.0, 5.0 if x > 17 else 0.0)


def edges(x, y):
    # A region on each edge of the layer: a top band whose thickness changes along x, a left
    # wedge growing down the layer, a bottom bump, and a right strip cut by a 3-pixel gap.
    if y < 2 + x // 8:
        return 1.0
    if x < 1 + y // 3:
        return 1.0
    if y > 26 - 3 * math.sin(x / 6.0) and 10 < x < 32:
        return 1.0
    if x >= 36 and not 12 <= y < 15:
        return 1.0
    return 0.0


def islands(x, y):
    # Several separate regions: a soft disc, a triangle, an L and a single pixel.
    a = ramp(math.hypot(x - 9.0, y - 9.0) - 5.0, 3.0)
    if 22 <= x <= 34 and 4 <= y <= 4 + (x - 22):
        a = 1.0
    if (5 <= x <= 7 and 19 <= y <= 29) or (5 <= x <= 16 and 27 <= y <= 29):
        a = 1.0
    if (x, y) == (30, 26):
        a = 1.0
    return a


def slant(x, y):
    # A tall layer: a band slanting down across it, a gap of two pixels in it, and a blob below.
    centre = 4.0 + y * 0.35
    a = 1.0 if abs(x - centre) < 3.0 + y * 0.05 and not 20 <= y < 22 else 0.0
    if math.hypot(x - 6.0, (y - 40.0) * 0.7) < 4.0:
        a = ramp(math.hypot(x - 6.0, (y - 40.0) * 0.7) - 3.0, 2.0)
    return a


def wide(x, y):
    # Wider than one render tile (128): regions cross the tile's edge, one wave spans it.
    if abs(y - 11 - 7 * math.sin(x / 13.0)) < 2.5:
        return 1.0
    if 120 <= x <= 136 and y <= 6:
        return 1.0
    return ramp(math.hypot(x - 20.0, y - 12.0) - 6.0, 4.0)


FIXTURES = [
    # name, width, height, opacity, gray
    ("ring", 37, 29, ring, False),
    ("edges", 43, 31, edges, False),
    ("islands", 41, 33, islands, True),
    ("slant", 19, 47, slant, False),
    ("wide", 150, 23, wide, False),
]


def colour(x, y):
    """Colours that change along both axes at different rates, so that a moved pixel shows."""
    r = 0.5 + 0.45 * math.sin(x / 5.0 + y / 11.0)
    g = 0.5 + 0.45 * math.cos(y / 4.0 - x / 17.0)
    b = ((x * 7 + y * 13) % 31) / 30.0
    return r, g, b


def draw(directory):
    os.makedirs(directory, exist_ok=True)
    for name, w, h, opacity, gray in FIXTURES:
        for maxval, suffix in ((255, "8"), (65535, "16")):
            samples = []
            for y in range(h):
                for x in range(w):
                    r, g, b = colour(x, y)
                    channels = [0.3 * r + 0.59 * g + 0.11 * b] if gray else [r, g, b]
                    samples += [int(round(c * maxval)) for c in channels + [opacity(x, y)]]
            write_pam(os.path.join(directory, "%s-%s.pam" % (name, suffix)), w, h, 2 if gray else 4, maxval,
                      samples)
    # A selection for the edges layer: everything but a slanted cut and a block.
    w, h = 43, 31
    mask = [0 if (x + y) % 17 < 3 or (28 <= x < 40 and 3 <= y < 9) else 255 for y in range(h) for x in range(w)]
    write_pam(os.path.join(directory, "edges-mask.pam"), w, h, 1, 255, mask)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    draw(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "tests", "golden", "fixtures"))
