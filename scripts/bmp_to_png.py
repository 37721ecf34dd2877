#!/usr/bin/env python3
"""Converts an uncompressed BMP (1, 4, 8, 24 or 32 bits a pixel) to PNG, for a person to look at.

    bmp_to_png.py in.bmp out.png [--scale N]
"""

import argparse
import struct
import sys

import png_file


def read_bmp(data):
    if data[:2] != b"BM":
        raise ValueError("not a BMP file")
    offset = struct.unpack_from("<I", data, 10)[0]
    header_size, width, height, _, bits, compression = struct.unpack_from("<IiiHHI", data, 14)
    if compression not in (0, 3):
        raise ValueError("compressed BMP files are not supported")
    colours = struct.unpack_from("<I", data, 46)[0] or (1 << bits if bits <= 8 else 0)
    palette = [tuple(data[14 + header_size + 4 * i + k] for k in (2, 1, 0)) for i in range(colours)]
    bottom_up = height > 0
    height = abs(height)
    stride = (width * bits + 31) // 32 * 4
    rows = []
    for y in range(height):
        row = data[offset + stride * (height - 1 - y if bottom_up else y):][:stride]
        pixels = []
        for x in range(width):
            if bits == 24:
                b, g, r = row[3 * x:3 * x + 3]
            elif bits == 32:
                b, g, r = row[4 * x:4 * x + 3]
            else:
                per_byte = 8 // bits
                index = (row[x // per_byte] >> (8 - bits * (x % per_byte + 1))) & ((1 << bits) - 1)
                r, g, b = palette[index]
            pixels.append((r, g, b))
        rows.append(pixels)
    return rows


def png_bytes(rows, scale=1):
    height, width = len(rows) * scale, len(rows[0]) * scale
    raw = bytearray()
    for row in rows:
        line = b"".join(bytes(p) * scale for p in row)
        for _ in range(scale):
            raw += b"\0" + line
    return png_file.png_bytes(width, height, png_file.RGB, raw)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("bmp")
    parser.add_argument("png")
    parser.add_argument("--scale", type=int, default=1)
    args = parser.parse_args(argv)
    with open(args.bmp, "rb") as f:
        rows = read_bmp(f.read())
    with open(args.png, "wb") as f:
        f.write(png_bytes(rows, max(1, args.scale)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
