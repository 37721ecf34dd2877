#!/usr/bin/env python3
"""Draws the example layers of docs/examples/ (each 240x160 RGBA, 8 bits):
  cutout.png     an object cut out of its background: a striped, shaded vase on a
                 transparent layer;
  holes.png      a photo-like landscape (sky, sun, hills, a field, trees) with irregular
                 holes punched through it;
  scratches.png  the same landscape with thin transparent scratches across it;
  stripes.png    bold coloured stripes running at a slant, cut by a wavy transparent band;
  cropped.png    the landscape with a transparent band, about 70 pixels wide, along its right side.
Standard library only. Usage: make-examples.py [OUTPUT_DIR]"""
import math
import os
import random
import sys

import png_file

WIDTH, HEIGHT = 240, 160


def clamp(v):
    return max(0.0, min(1.0, v))


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def noise(x, y, seed):
    """A smooth value noise in [0, 1] from a few sines; cheap and deterministic."""
    s = 0.0
    for i, (fx, fy, ph) in enumerate(((0.11, 0.07, 1.3), (0.23, 0.19, 4.1), (0.53, 0.41, 2.7), (1.3, 1.1, 0.4))):
        s += math.sin(x * fx + y * fy * (1 + 0.1 * seed) + ph + seed) / (i + 1)
    return 0.5 + 0.25 * s


def landscape(x, y):
    """RGB of a small photo-like landscape at pixel centre (x, y)."""
    horizon = 70 + 10 * math.sin(x / 37.0) + 6 * math.sin(x / 13.0 + 1.0)
    if y < horizon:
        t = y / horizon
        c = mix((0.25, 0.45, 0.85), (0.85, 0.9, 0.95), t)
        # The sun with a soft glow, and a few clouds.
        d = math.hypot(x - 180, y - 30)
        glow = clamp(1.2 - d / 22.0)
        c = mix(c, (1.0, 0.95, 0.7), glow)
        cloud = clamp((noise(x * 0.6, y * 1.6, 3) - 0.62) * 4) * clamp((horizon - y) / 20)
        return mix(c, (1, 1, 1), cloud * 0.8)
    # Hills, then a striped field toward the bottom.
    depth = (y - horizon) / (HEIGHT - horizon)
    grass = mix((0.35, 0.55, 0.25), (0.2, 0.42, 0.12), depth)
    rows = 0.5 + 0.5 * math.sin((x - WIDTH / 2) / (1 + 6 * depth) * 0.35 + y * 0.9)
    c = mix(grass, (0.55, 0.5, 0.22), rows * clamp(depth * 1.6 - 0.4))
    shade = 0.85 + 0.3 * (noise(x, y, 1) - 0.5)
    c = tuple(clamp(v * shade) for v in c)
    # Three trees on the hills.
    for tx, ty, tr in ((40, 84, 11), (95, 84, 8), (205, 86, 13)):
        if math.hypot((x - tx) * 1.0, (y - (ty - tr)) * 0.8) < tr:
            leaf = 0.7 + 0.3 * noise(x * 2, y * 2, 5)
            c = (0.12 * leaf, 0.32 * leaf, 0.1 * leaf)
        elif abs(x - tx) < 1.5 and ty - tr * 0.5 < y < ty + 6:
            c = (0.3, 0.2, 0.1)
    return c


def vase(x, y):
    """RGBA of the cut-out object: a vase with stripes and shading, anti-aliased edge."""
    cx, top, bottom = WIDTH / 2, 18.0, 148.0
    if not top - 1 < y < bottom + 1:
        return (0, 0, 0, 0.0)
    t = (y - top) / (bottom - top)
    half = 14 + 42 * math.sin(math.pi * clamp(t)) ** 1.5
    if t < 0.06:  # the lip
        half = 22.0
    cover = clamp(half + 0.5 - abs(x - cx)) * clamp(y - top + 0.5) * clamp(bottom + 0.5 - y)
    if cover <= 0:
        return (0, 0, 0, 0.0)
    u = (x - cx) / half
    light = 0.35 + 0.75 * math.sqrt(max(0.0, 1 - u * u)) * (1 - 0.35 * (u + 1) / 2)
    band = int(t * 9) % 3
    base = ((0.8, 0.3, 0.15), (0.95, 0.8, 0.45), (0.2, 0.35, 0.6))[band]
    pattern = 0.85 + 0.15 * math.sin(u * 9 + t * 40)
    return tuple(clamp(v * light * pattern) for v in base) + (cover,)


def holes_alpha(x, y):
    """Holes as a real picture has them: irregular blobs, and a rectangular gap."""
    a = 1.0
    for k, (hx, hy, hr) in enumerate(((60.3, 45.7, 16), (150.6, 95.2, 22), (205.2, 135.4, 10), (30.7, 125.3, 8))):
        angle = math.atan2(y - hy, x - hx)
        radius = hr * (1 + 0.18 * math.sin(3 * angle + k) + 0.08 * math.sin(5 * angle + 2 * k))
        a = min(a, clamp(math.hypot(x - hx, y - hy) - radius + 0.5))
    if 100 < x < 128 and 20 < y < 34:  # a rectangular gap in the sky
        a = 0.0
    return a


def segment_distance(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy))
    return math.hypot(x - ax - dx * t, y - ay - dy * t)


def scratch_paths(rng):
    """Five gently bent scratches, each a polyline of 24 segments, and their widths."""
    paths = []
    for _ in range(5):
        x0, y0 = rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT)
        ang = rng.uniform(0, math.pi)
        length = rng.uniform(70, 180)
        x1, y1 = x0 + math.cos(ang) * length, y0 + math.sin(ang) * length
        bend = rng.uniform(-0.15, 0.15)
        points = []
        for i in range(25):
            t = i / 24
            b = bend * math.sin(math.pi * t)
            points.append((x0 + (x1 - x0) * t + b * (y1 - y0), y0 + (y1 - y0) * t - b * (x1 - x0)))
        paths.append((points, rng.uniform(1.0, 3.0)))
    return paths


def scratch_alpha(x, y, paths):
    a = 1.0
    for points, width in paths:
        best = min(segment_distance(x, y, *points[i], *points[i + 1]) for i in range(len(points) - 1))
        a = min(a, clamp(best - width / 2 + 0.5))
    return a


def stripes(x, y):
    """RGBA of slanted stripes in four colours (edges anti-aliased), cut by a wavy band."""
    colours = ((0.85, 0.2, 0.15), (0.95, 0.8, 0.2), (0.15, 0.4, 0.75), (0.2, 0.6, 0.3))
    s = (x + 0.6 * y) / 20.0
    k = int(math.floor(s))
    edge = clamp((s - k) * 20.0 - 0.5)  # the first pixel of each stripe mixes in the one before
    c = mix(colours[(k - 1) % 4], colours[k % 4], clamp(edge + 0.5))
    centre = 82 + 14 * math.sin(x / 34.0)
    return c + (clamp(abs(y - centre) - 22 + 0.5),)


def cropped_alpha(x, y):
    """Opaque left of a gently wavy line about 70 pixels from the right side, anti-aliased."""
    edge = WIDTH - 70 + 5 * math.sin(y / 23.0)
    return clamp(edge - x + 0.5)


def write_png(path, pixel):
    rows = bytearray()
    for y in range(HEIGHT):
        rows.append(0)
        for x in range(WIDTH):
            r, g, b, a = pixel(x + 0.5, y + 0.5)
            if a <= 0:
                rows.extend((0, 0, 0, 0))
            else:
                rows.extend(int(round(255 * clamp(v))) for v in (r, g, b, a))
    with open(path, "wb") as f:
        f.write(png_file.png_bytes(WIDTH, HEIGHT, png_file.RGBA, rows))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "docs", "examples")
    os.makedirs(out, exist_ok=True)
    scratches = scratch_paths(random.Random(7))
    write_png(os.path.join(out, "cutout.png"), vase)
    write_png(os.path.join(out, "holes.png"), lambda x, y: landscape(x, y) + (holes_alpha(x, y),))
    write_png(os.path.join(out, "scratches.png"), lambda x, y: landscape(x, y) + (scratch_alpha(x, y, scratches),))
    write_png(os.path.join(out, "stripes.png"), stripes)
    write_png(os.path.join(out, "cropped.png"), lambda x, y: landscape(x, y) + (cropped_alpha(x, y),))


if __name__ == "__main__":
    main()
