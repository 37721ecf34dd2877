#!/usr/bin/env python3
"""Writes the pictures the image decoder's Windows tests carry as resources of their own.
Python standard library only; the output is the same on every run.

    make-decoder-fixtures.py --out-dir DIR

tiny.png   3 x 2, RGB, six known colours (the tests hold the same table).
wide.png   100 x 50, RGB: the top half a gradient from blue on the left to red on the right
           over green 80; the bottom half a checkerboard of single black and white pixels,
           which a filtered shrink turns gray and a nearest-pixel shrink keeps black or white.
"""

import argparse
import os
import struct
import zlib

TINY = [
    [(255, 0, 0), (0, 255, 0), (0, 0, 255)],
    [(10, 20, 30), (200, 100, 50), (1, 2, 3)],
]


def wide_pixel(x, y):
    if y < 25:
        red = round(255 * x / 99)
        return (red, 80, 255 - red)
    return (255, 255, 255) if (x + y) % 2 == 0 else (0, 0, 0)


def png(rows):
    height, width = len(rows), len(rows[0])
    raw = b"".join(b"\0" + bytes(c for pixel in row for c in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)  # 8-bit RGB
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out-dir", required=True)
    args = parser.parse_args()
    os.makedirs(args.out_dir, exist_ok=True)
    with open(os.path.join(args.out_dir, "tiny.png"), "wb") as f:
        f.write(png(TINY))
    with open(os.path.join(args.out_dir, "wide.png"), "wb") as f:
        f.write(png([[wide_pixel(x, y) for x in range(100)] for y in range(50)]))


if __name__ == "__main__":
    main()
