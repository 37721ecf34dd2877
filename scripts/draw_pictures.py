#!/usr/bin/env python3
"""Draws the modules' pictures: the about box's logo at two sizes, the module icon, the alert icon,
the spare bitmaps and the JPEG picture. Python standard library only; the output is the same on
every run.

    draw_pictures.py --out-dir DIR

The pictures show a tarn: a teal pool whose colour runs out over a checkerboard (the transparent
part of a layer), beside the "MARROWIND" wordmark.
"""

import argparse
import math
import os
import struct
import sys

# Colours (red, green, blue), 0..255.
WHITE = (255, 255, 255)
TEAL = (24, 96, 110)
DEEP = (14, 58, 70)
WATER = (58, 150, 170)
AMBER = (226, 150, 46)
CHECK_LIGHT = (236, 236, 236)
CHECK_DARK = (198, 198, 198)
INK = (30, 30, 30)
ALERT = (246, 190, 40)


def clamp(v, lo=0.0, hi=1.0):
    return lo if v < lo else hi if v > hi else v


def mix(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


class Canvas:
    """Straight-alpha RGBA pixels as floats: colour 0..255, alpha 0..1."""

    def __init__(self, width, height, colour=WHITE, alpha=1.0):
        self.width, self.height = width, height
        self.px = [[list(colour) + [alpha] for _ in range(width)] for _ in range(height)]

    def blend(self, x, y, colour, coverage):
        if coverage <= 0.0:
            return
        p = self.px[y][x]
        a = coverage + p[3] * (1.0 - coverage)
        if a <= 0.0:
            return
        for i in range(3):
            p[i] = (colour[i] * coverage + p[i] * p[3] * (1.0 - coverage)) / a
        p[3] = a

    def fill(self, distance, colour, bounds=None, opacity=None):
        """Fills the shape whose signed distance (in pixels, negative inside) is distance(x, y),
        with one pixel of antialiasing; colour and opacity may be functions of the pixel centre."""
        x0, y0, x1, y1 = bounds if bounds else (0, 0, self.width, self.height)
        for y in range(max(0, int(y0)), min(self.height, int(math.ceil(y1)))):
            for x in range(max(0, int(x0)), min(self.width, int(math.ceil(x1)))):
                cx, cy = x + 0.5, y + 0.5
                coverage = clamp(0.5 - distance(cx, cy))
                if opacity is not None:
                    coverage *= opacity(cx, cy)
                if coverage > 0.0:
                    self.blend(x, y, colour(cx, cy) if callable(colour) else colour, coverage)

    def rgb8(self, background=WHITE):
        """Rows of (r, g, b) bytes, composed over the background."""
        rows = []
        for row in self.px:
            out = []
            for r, g, b, a in row:
                out.append(tuple(int(round(c * a + bg * (1.0 - a))) for c, bg in zip((r, g, b), background)))
            rows.append(out)
        return rows

    def rgba8(self):
        return [[(int(round(r)), int(round(g)), int(round(b)), int(round(a * 255))) for r, g, b, a in row]
                for row in self.px]


# Shapes as signed distances.

def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def rounded_box(x0, y0, x1, y1, r):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def d(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - r
    return d


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else clamp(((px - ax) * dx + (py - ay) * dy) / length2)
    return math.hypot(px - ax - t * dx, py - ay - t * dy)


def strokes(polylines, width):
    segments = [(a[0], a[1], b[0], b[1]) for line in polylines for a, b in zip(line, line[1:])]
    half = width / 2

    def d(x, y):
        return min(segment_distance(x, y, *s) for s in segments) - half
    return d


def triangle(points):
    (ax, ay), (bx, by), (cx, cy) = points
    edges = [(ax, ay, bx, by), (bx, by, cx, cy), (cx, cy, ax, ay)]

    def d(x, y):
        inside = all((ex1 - ex0) * (y - ey0) - (ey1 - ey0) * (x - ex0) >= 0 for ex0, ey0, ex1, ey1 in edges)
        dist = min(segment_distance(x, y, *e) for e in edges)
        return -dist if inside else dist
    return d


# A stroke font on a 4 x 6 grid (y downwards), only the letters the pictures use.
GLYPHS = {
    "A": [[(0, 6), (2, 0), (4, 6)], [(0.7, 4), (3.3, 4)]],
    "D": [[(0, 0), (0, 6), (2, 6), (4, 4), (4, 2), (2, 0), (0, 0)]],
    "E": [[(4, 0), (0, 0), (0, 6), (4, 6)], [(0, 3), (3, 3)]],
    "I": [[(0, 0), (0, 6)]],
    "L": [[(0, 0), (0, 6), (4, 6)]],
    "M": [[(0, 6), (0, 0), (2, 3.2), (4, 0), (4, 6)]],
    "N": [[(0, 6), (0, 0), (4, 6), (4, 0)]],
    "O": [[(1.2, 0), (2.8, 0), (4, 1.2), (4, 4.8), (2.8, 6), (1.2, 6), (0, 4.8), (0, 1.2), (1.2, 0)]],
    "R": [[(0, 6), (0, 0), (3, 0), (4, 1), (4, 2), (3, 3), (0, 3)], [(2, 3), (4, 6)]],
    "T": [[(0, 0), (4, 0)], [(2, 0), (2, 6)]],
    "W": [[(0, 0), (1, 6), (2, 2), (3, 6), (4, 0)]],
}


def glyph_width(letter):
    return max(x for line in GLYPHS[letter] for x, _ in line)


def text_width(text, unit, spacing):
    return sum(glyph_width(c) * unit for c in text) + spacing * unit * (len(text) - 1)


def draw_text(canvas, text, x, y, unit, stroke, colour, spacing=1.6):
    """Draws text with its top-left corner at (x, y); unit is the size of a grid step in pixels."""
    for letter in text:
        lines = [[(x + px * unit, y + py * unit) for px, py in line] for line in GLYPHS[letter]]
        w = glyph_width(letter) * unit
        pad = stroke + 1
        canvas.fill(strokes(lines, stroke), colour, (x - pad, y - pad, x + w + pad, y + 6 * unit + pad))
        x += w + spacing * unit


def checker(cx, cy, size):
    return CHECK_DARK if (int(cx // size) + int(cy // size)) % 2 else CHECK_LIGHT


def draw_emblem(canvas, x0, y0, size, checkerboard=True):
    """The tarn: a teal pool in a rounded tile, its colour running out over a checkerboard."""
    s = size
    tile = rounded_box(x0, y0, x0 + s, y0 + s, s * 0.2)
    bounds = (x0 - 1, y0 - 1, x0 + s + 1, y0 + s + 1)
    if checkerboard:
        canvas.fill(tile, lambda x, y: checker(x - x0, y - y0, max(s / 4.0, 1.0)), bounds)
    cx, cy, r, reach = x0 + s * 0.5, y0 + s * 0.55, s * 0.19, s * 0.5

    # The colour carried out of the pool fades with the distance from its shore.
    def spread(x, y):
        return clamp((math.hypot(x - cx, y - cy) - r) / (reach - r))
    canvas.fill(lambda x, y: max(tile(x, y), math.hypot(x - cx, y - cy) - reach),
                lambda x, y: mix(WATER, AMBER, spread(x, y)), bounds,
                opacity=lambda x, y: (1.0 - spread(x, y)) ** 0.8)
    canvas.fill(circle(cx, cy, r), lambda x, y: mix(DEEP, TEAL, clamp((cy - y) / (2 * r) + 0.5)), bounds)
    # A ripple on the water.
    wave = [(cx + r * 0.6 * (i / 4.0 - 1), cy - r * 0.15 + r * 0.12 * math.sin(i * math.pi / 2)) for i in range(9)]
    canvas.fill(strokes([wave], max(s * 0.04, 0.7)), WATER, bounds)
    canvas.fill(lambda x, y: abs(tile(x, y)) - max(s * 0.03, 0.5), DEEP, bounds)


def draw_logo(width, height, scale):
    """The about box's picture, beside the module icon: the wordmark with the pool's colours
    running along beneath it; scale 2 draws the same picture at twice the size."""
    canvas = Canvas(width, height)
    unit, spacing = 1.75 * scale, 2.4
    left = (width - text_width("MARROWIND", unit, spacing)) / 2
    base = 13.1 * scale
    canvas.fill(lambda x, y: abs(y - base) - 0.45 * scale,
                lambda x, y: mix(WATER, AMBER, clamp((x - left) / (width - 2 * left))),
                (0, base - 2 * scale, width, base + 2 * scale))
    draw_text(canvas, "MARROWIND", left, 1.0 * scale, unit, 1.4 * scale, TEAL, spacing=spacing)
    return canvas


def draw_banner(width, height):
    canvas = Canvas(width, height)
    draw_emblem(canvas, 3, 3, height - 6)
    unit = 3.2
    draw_text(canvas, "TARNWELL", height + 4, (height - 6 * unit) / 2, unit, 2.6, TEAL, spacing=1.4)
    return canvas


def draw_wordmark(width, height):
    canvas = Canvas(width, height)
    draw_emblem(canvas, 0.5, 0.5, height - 1)
    draw_text(canvas, "MARROWIND", height + 4, 2.1, 1.62, 1.3, TEAL, spacing=2.2)
    return canvas


def draw_icon(size):
    canvas = Canvas(size, size, WHITE, 0.0)
    draw_emblem(canvas, 0.0, 0.0, float(size))
    return canvas


def draw_alert_icon(size=32):
    canvas = Canvas(size, size, WHITE, 0.0)
    s = size / 32.0
    canvas.fill(triangle([(16 * s, 2 * s), (30.5 * s, 28.5 * s), (1.5 * s, 28.5 * s)]), ALERT)
    canvas.fill(lambda x, y: abs(triangle([(16 * s, 2 * s), (30.5 * s, 28.5 * s), (1.5 * s, 28.5 * s)])(x, y)) - s,
                INK)
    canvas.fill(strokes([[(16 * s, 10 * s), (16 * s, 19 * s)]], 3.2 * s), INK)
    canvas.fill(circle(16 * s, 23.5 * s, 1.8 * s), INK)
    return canvas


def draw_photo(width, height):
    canvas = Canvas(width, height)
    canvas.fill(lambda x, y: -1.0, lambda x, y: mix((250, 236, 205), (190, 220, 226), y / height))
    draw_emblem(canvas, 8, 8, height - 16, checkerboard=False)
    draw_text(canvas, "TARNWELL", height, height / 2 - 6, 2.0, 1.7, DEEP, spacing=1.4)
    return canvas


# Palettes.

VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
         (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
         (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def palette_256():
    levels = [0, 51, 102, 153, 204, 255]
    colours = [(r, g, b) for r in levels for g in levels for b in levels]
    colours += [(v, v, v) for v in range(6, 256, 6)][:40]
    return colours[:256]


def nearest(palette, colour, cache, usable=None):
    index = cache.get(colour)
    if index is None:
        index = min(usable or range(len(palette)),
                    key=lambda i: sum((palette[i][k] - colour[k]) ** 2 for k in range(3)))
        cache[colour] = index
    return index


# File formats.

def row_bytes(row, bits, palette, usable=None):
    if bits == 24:
        data = b"".join(bytes((b, g, r)) for r, g, b in row)
    elif bits == 32:
        data = b"".join(bytes((b, g, r, a)) for r, g, b, a in row)
    else:
        cache = {}
        indices = [nearest(palette, tuple(p[:3]), cache, usable) for p in row]
        if bits == 8:
            data = bytes(indices)
        else:
            if len(indices) % 2:
                indices.append(0)
            data = bytes((indices[i] << 4) | indices[i + 1] for i in range(0, len(indices), 2))
    return data + b"\0" * (-len(data) % 4)


def dib(rows, bits, palette=None, height_factor=1, mask_rows=None, usable=None):
    """A device-independent bitmap: header, palette, bottom-up rows, and for icons the AND mask."""
    height, width = len(rows), len(rows[0])
    pixels = b"".join(row_bytes(row, bits, palette, usable) for row in reversed(rows))
    colours = palette if bits <= 8 else []
    header = struct.pack("<IiiHHIIiiII", 40, width, height * height_factor, 1, bits, 0, len(pixels), 2835, 2835,
                         len(colours), 0)
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    mask = b""
    if mask_rows is not None:
        for row in reversed(mask_rows):
            bits_row = bytearray((width + 31) // 32 * 4)
            for x, transparent in enumerate(row):
                if transparent:
                    bits_row[x // 8] |= 0x80 >> (x % 8)
            mask += bytes(bits_row)
    return header + table + pixels + mask


def bmp_file(rows, bits, palette=None):
    body = dib(rows, bits, palette)
    offset = 14 + 40 + (len(palette) * 4 if bits <= 8 else 0)
    return b"BM" + struct.pack("<IHHI", 14 + len(body), 0, 0, offset) + body


def ico_file(images, usable16=None):
    """images: (canvas, bits) pairs; 32-bit images keep their alpha, paletted ones a mask. A
    16-colour image uses only the usable entries of the standard palette when they are given."""
    entries, blobs = [], []
    offset = 6 + 16 * len(images)
    for canvas, bits in images:
        rgba = canvas.rgba8()
        mask = [[a < 128 for _, _, _, a in row] for row in rgba]
        if bits == 32:
            blob = dib(rgba, 32, height_factor=2, mask_rows=mask)
            colour_count = 0
        else:
            palette = VGA16 if bits == 4 else palette_256()
            rows = [[(r, g, b) if a >= 128 else (0, 0, 0) for r, g, b, a in row] for row in rgba]
            blob = dib(rows, bits, palette, height_factor=2, mask_rows=mask, usable=usable16 if bits == 4 else None)
            colour_count = 16 if bits == 4 else 0
        size = canvas.width
        entries.append(struct.pack("<BBBBHHII", size % 256, size % 256, colour_count, 0, 1, bits, len(blob), offset))
        blobs.append(blob)
        offset += len(blob)
    return struct.pack("<HHH", 0, 1, len(images)) + b"".join(entries) + b"".join(blobs)


# A baseline JPEG encoder (YCbCr, no subsampling, the usual Huffman tables).

ZIGZAG = sorted(((x, y) for y in range(8) for x in range(8)),
                key=lambda p: (p[0] + p[1], p[0] if (p[0] + p[1]) % 2 == 0 else p[1]))
QUANT_LUMA = [16, 11, 10, 16, 24, 40, 51, 61, 12, 12, 14, 19, 26, 58, 60, 55, 14, 13, 16, 24, 40, 57, 69, 56,
              14, 17, 22, 29, 51, 87, 80, 62, 18, 22, 37, 56, 68, 109, 103, 77, 24, 35, 55, 64, 81, 104, 113, 92,
              49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99]
QUANT_CHROMA = [17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99, 24, 26, 56, 99, 99, 99, 99, 99,
                47, 66, 99, 99, 99, 99, 99, 99] + [99] * 32
DC_LUMA = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
DC_CHROMA = ([0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0], list(range(12)))

def _ac_symbols(prefix, ranges):
    """The usual AC symbol order: a listed head, then runs of consecutive symbols."""
    return bytes.fromhex(prefix) + bytes(v for first, last in ranges for v in range(first, last + 1))


AC_LUMA = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d], _ac_symbols(
    "01020300041105122131410613516107227114328191a1082342b1c11552d1f0243362728209",
    [(0x0a, 0x0a), (0x16, 0x1a), (0x25, 0x2a), (0x34, 0x3a), (0x43, 0x4a), (0x53, 0x5a), (0x63, 0x6a),
     (0x73, 0x7a), (0x83, 0x8a), (0x92, 0x9a), (0xa2, 0xaa), (0xb2, 0xba), (0xc2, 0xca), (0xd2, 0xda),
     (0xe1, 0xea), (0xf1, 0xfa)]))
AC_CHROMA = ([0, 2, 1, 2, 4, 4, 3, 4, 7, 5, 4, 4, 0, 1, 2, 0x77], _ac_symbols(
    "000102031104052131061241510761711322328108144291a1b1c109233352f0156272d10a162434e125f1",
    [(0x17, 0x1a), (0x26, 0x2a), (0x35, 0x3a), (0x43, 0x4a), (0x53, 0x5a), (0x63, 0x6a), (0x73, 0x7a),
     (0x82, 0x8a), (0x92, 0x9a), (0xa2, 0xaa), (0xb2, 0xba), (0xc2, 0xca), (0xd2, 0xda), (0xe2, 0xea),
     (0xf2, 0xfa)]))


def huffman_codes(table):
    counts, symbols = table
    assert sum(counts) == len(symbols)
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


def scaled_quant(table, quality):
    scale = 5000 / quality if quality < 50 else 200 - 2 * quality
    return [max(1, min(255, (q * scale + 50) // 100)) for q in table]


class BitWriter:
    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, value, length):
        self.acc = (self.acc << length) | (value & ((1 << length) - 1))
        self.n += length
        while self.n >= 8:
            byte = (self.acc >> (self.n - 8)) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
            self.n -= 8
        self.acc &= (1 << self.n) - 1

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)


def jpeg_file(rows, quality=90):
    height, width = len(rows), len(rows[0])
    quants = [scaled_quant(QUANT_LUMA, quality), scaled_quant(QUANT_CHROMA, quality)]
    cos_table = [[(math.sqrt(0.5) if u == 0 else 1.0) * 0.5 * math.cos((2 * x + 1) * u * math.pi / 16)
                  for x in range(8)] for u in range(8)]
    dc_codes = [huffman_codes(DC_LUMA), huffman_codes(DC_CHROMA)]
    ac_codes = [huffman_codes(AC_LUMA), huffman_codes(AC_CHROMA)]
    for codes in ac_codes:
        assert set(codes) == {0x00, 0xF0} | {(run << 4) | size for run in range(16) for size in range(1, 11)}

    def plane(c):
        def value(x, y):
            r, g, b = rows[min(y, height - 1)][min(x, width - 1)]
            if c == 0:
                return 0.299 * r + 0.587 * g + 0.114 * b - 128
            if c == 1:
                return -0.168736 * r - 0.331264 * g + 0.5 * b
            return 0.5 * r - 0.418688 * g - 0.081312 * b
        return value

    def size_bits(v):
        size = abs(v).bit_length()
        return size, (v if v >= 0 else v + (1 << size) - 1)

    writer = BitWriter()
    previous_dc = [0, 0, 0]
    planes = [plane(c) for c in range(3)]
    for by in range(0, height, 8):
        for bx in range(0, width, 8):
            for c in range(3):
                table = 0 if c == 0 else 1
                block = [[planes[c](bx + x, by + y) for x in range(8)] for y in range(8)]
                rows_dct = [[sum(cos_table[u][x] * block[y][x] for x in range(8)) for u in range(8)] for y in range(8)]
                coeffs = [[sum(cos_table[v][y] * rows_dct[y][u] for y in range(8)) for u in range(8)] for v in range(8)]
                zz = [int(round(coeffs[y][x] / quants[table][y * 8 + x])) for x, y in ZIGZAG]
                size, bits = size_bits(zz[0] - previous_dc[c])
                previous_dc[c] = zz[0]
                writer.put(*dc_codes[table][size])
                if size:
                    writer.put(bits, size)
                run = 0
                last = max([i for i in range(1, 64) if zz[i]] or [0])
                for i in range(1, last + 1):
                    if zz[i] == 0:
                        run += 1
                        continue
                    while run >= 16:
                        writer.put(*ac_codes[table][0xF0])
                        run -= 16
                    size, bits = size_bits(zz[i])
                    writer.put(*ac_codes[table][(run << 4) | size])
                    writer.put(bits, size)
                    run = 0
                if last < 63:
                    writer.put(*ac_codes[table][0x00])
    writer.flush()

    def segment(marker, payload):
        return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload

    out = b"\xff\xd8"
    out += segment(0xE0, b"JFIF\0" + struct.pack(">BBBHHBB", 1, 1, 0, 1, 1, 0, 0))
    for i, q in enumerate(quants):
        out += segment(0xDB, bytes([i]) + bytes(q[y * 8 + x] for x, y in ZIGZAG))
    out += segment(0xC0, struct.pack(">BHHB", 8, height, width, 3) + bytes([1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1]))
    for cls_id, table in ((0x00, DC_LUMA), (0x10, AC_LUMA), (0x01, DC_CHROMA), (0x11, AC_CHROMA)):
        out += segment(0xC4, bytes([cls_id]) + bytes(table[0]) + bytes(table[1]))
    out += segment(0xDA, bytes([3, 1, 0x00, 2, 0x11, 3, 0x11, 0, 63, 0]))
    return out + bytes(writer.out) + b"\xff\xd9"


def pictures():
    """File name -> bytes of every picture the modules carry."""
    logo_small = draw_logo(109, 14, 1)
    return {
        "about-small.bmp": bmp_file(logo_small.rgb8(), 24),         # 270
        "about-large.bmp": bmp_file(draw_logo(218, 28, 2).rgb8(), 24),  # 271
        "banner.bmp": bmp_file(draw_banner(187, 37).rgb8(), 8, palette_256()),  # 104
        "emblem.bmp": bmp_file(draw_icon(21).rgb8(), 24),           # 105
        "wordmark16.bmp": bmp_file(draw_wordmark(149, 14).rgb8(), 4, VGA16),  # 118
        "logo256.bmp": bmp_file(draw_logo(110, 14, 1).rgb8(), 8, palette_256()),  # 127
        "module.ico": ico_file([(draw_icon(16), 32), (draw_icon(32), 32), (draw_icon(64), 32)]),  # 256
        "alert.ico": ico_file([(draw_alert_icon(), 4), (draw_alert_icon(), 8)], usable16=[0, 3, 8, 11, 15]),  # 148
        "picture.jpg": jpeg_file(draw_photo(136, 48).rgb8()),        # 257
    }


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out-dir", required=True)
    args = parser.parse_args(argv)
    os.makedirs(args.out_dir, exist_ok=True)
    for name, data in pictures().items():
        with open(os.path.join(args.out_dir, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
