#!/usr/bin/env python3
"""Draws the sample layer samples/sample.png: a 256x192 RGBA picture of a striped, shaded
ball and a gradient ribbon on a transparent background, with two transparent holes.
Standard library only."""
import math
import os
import sys

import png_file

WIDTH, HEIGHT = 256, 192


def pixel(x, y):
    """RGBA of pixel (x, y), 0..255."""
    px, py = x + 0.5, y + 0.5
    r = g = b = a = 0.0
    # A ribbon: a sine band across the picture, its colour running through the hues.
    band = 96 + 34 * math.sin(px / 28.0)
    d = abs(py - band)
    if d < 14:
        t = px / WIDTH
        r = 0.5 + 0.5 * math.cos(2 * math.pi * (t + 0.00))
        g = 0.5 + 0.5 * math.cos(2 * math.pi * (t + 0.33))
        b = 0.5 + 0.5 * math.cos(2 * math.pi * (t + 0.67))
        a = min(1.0, (14 - d) / 2.0)
    # A ball with stripes and a highlight, drawn over the ribbon.
    cx, cy, rad = 150.0, 92.0, 58.0
    dist = math.hypot(px - cx, py - cy)
    if dist < rad + 1:
        cover = min(1.0, rad + 1 - dist)
        nz = math.sqrt(max(0.0, 1 - (dist / rad) ** 2))
        light = 0.35 + 0.65 * max(0.0, (-(px - cx) * 0.4 - (py - cy) * 0.5) / rad * 0.8 + nz * 0.6)
        stripe = (int((py - cy + 2 * (px - cx) * 0.3) // 12) % 2) == 0
        br, bg, bb = (0.95, 0.55, 0.15) if stripe else (0.2, 0.45, 0.9)
        br, bg, bb = min(1, br * light), min(1, bg * light), min(1, bb * light)
        r, g, b = r * (1 - cover) + br * cover, g * (1 - cover) + bg * cover, b * (1 - cover) + bb * cover
        a = a + cover * (1 - a)
    # Two holes punched through everything.
    for hx, hy, hr in ((132.0, 70.0, 13.0), (178.0, 118.0, 9.0)):
        hd = math.hypot(px - hx, py - hy)
        if hd < hr:
            a *= max(0.0, min(1.0, hd - hr + 1))
    if a <= 0:
        return (0, 0, 0, 0)
    return tuple(int(round(255 * max(0.0, min(1.0, v)))) for v in (r, g, b, a))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "samples", "sample.png")
    rows = bytearray()
    for y in range(HEIGHT):
        rows.append(0)  # filter type: none
        for x in range(WIDTH):
            rows.extend(pixel(x, y))
    with open(out, "wb") as f:
        f.write(png_file.png_bytes(WIDTH, HEIGHT, png_file.RGBA, rows))


if __name__ == "__main__":
    main()
