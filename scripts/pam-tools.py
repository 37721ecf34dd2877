#!/usr/bin/env python3
"""Small PAM (P7) helpers for the Windows-against-native checks. Standard library only.

  pam-tools.py make DIR       writes the test layers (and a selection mask) into DIR
  pam-tools.py compare A B    compares two layers; fails when they differ by more than one
                              level in a sample, or in more than 0.1% of the samples
  pam-tools.py compare --exact A B
                              fails when any sample differs
  pam-tools.py opaque A [MASK]
                              fails when a pixel of A (a selected one, with MASK) is not opaque
  pam-tools.py frompng IN OUT converts an 8-bit RGBA or gray+alpha PNG into a PAM layer (for
                              the Windows host, which reads PAM only)
"""
import math
import struct
import sys
import zlib


def write_pam(path, width, height, depth, maxval, tupltype, samples):
    fmt = ">%dH" % len(samples) if maxval > 255 else None
    body = struct.pack(fmt, *samples) if fmt else bytes(samples)
    header = "P7\nWIDTH %d\nHEIGHT %d\nDEPTH %d\nMAXVAL %d\nTUPLTYPE %s\nENDHDR\n" % (
        width, height, depth, maxval, tupltype)
    with open(path, "wb") as f:
        f.write(header.encode("ascii") + body)


def read_pam(path):
    with open(path, "rb") as f:
        data = f.read()
    end = data.index(b"ENDHDR\n") + len(b"ENDHDR\n")
    fields = {}
    for line in data[:end].decode("ascii").splitlines()[1:-1]:
        key, _, value = line.partition(" ")
        fields[key] = value.strip()
    width, height = int(fields["WIDTH"]), int(fields["HEIGHT"])
    depth, maxval = int(fields["DEPTH"]), int(fields["MAXVAL"])
    count = width * height * depth
    body = data[end:]
    if maxval > 255:
        samples = struct.unpack(">%dH" % count, body[:2 * count])
    else:
        samples = body[:count]
    return (width, height, depth, maxval, fields.get("TUPLTYPE", "")), samples


def layer(width, height, x, y):
    """Opacity 0..1 of a test layer: an ellipse with a hole and a soft edge, and a stripe."""
    e = math.hypot((x - width * 0.5) / (width * 0.4), (y - height * 0.5) / (height * 0.35))
    a = min(1.0, max(0.0, (1.0 - e) * 12.0))
    if math.hypot(x - width * 0.66, y - height * 0.45) < min(width, height) * 0.1:
        a = 0.0
    if abs(y - height * 0.85) < 3:
        a = 1.0
    return a


def make(directory):
    images = [("rgba8", 300, 200, 255), ("rgba16", 140, 150, 65535), ("graya8", 150, 70, 255)]
    for name, w, h, maxval in images:
        gray = name.startswith("gray")
        samples = []
        for y in range(h):
            for x in range(w):
                a = layer(w, h, x + 0.5, y + 0.5)
                r = 0.5 + 0.5 * math.sin(x / 9.0)
                g = 0.5 + 0.5 * math.cos(y / 7.0)
                b = (x * y % 97) / 96.0
                channels = [r * 0.3 + g * 0.7] if gray else [r, g, b]
                samples += [int(round(c * maxval)) for c in channels + [a]]
        depth = 2 if gray else 4
        write_pam("%s/%s.pam" % (directory, name), w, h, depth, maxval,
                  "GRAYSCALE_ALPHA" if gray else "RGB_ALPHA", samples)
    w, h = 300, 200
    mask = [255 if (x // 50 + y // 40) % 2 == 0 else 0 for y in range(h) for x in range(w)]
    write_pam("%s/mask.pam" % directory, w, h, 1, 255, "GRAYSCALE", mask)


def compare(a_path, b_path, exact=False):
    a_header, a = read_pam(a_path)
    b_header, b = read_pam(b_path)
    if a_header != b_header:
        print("differ: %s is %s, %s is %s" % (a_path, a_header, b_path, b_header))
        return 1
    differing = sum(1 for x, y in zip(a, b) if x != y)
    largest = max((abs(x - y) for x, y in zip(a, b)), default=0)
    print("%d of %d samples differ, by at most %d" % (differing, len(a), largest))
    if exact:
        return 0 if differing == 0 else 1
    return 0 if largest <= 1 and differing * 1000 <= len(a) else 1


def opaque(path, mask_path=None):
    (width, height, depth, maxval, _), samples = read_pam(path)
    mask = read_pam(mask_path)[1] if mask_path else None
    short = sum(1 for i in range(width * height)
                if (mask is None or mask[i] == 255) and samples[i * depth + depth - 1] != maxval)
    print("%d of %d pixels not opaque" % (short, width * height))
    return 0 if short == 0 else 1


def frompng(png_path, pam_path):
    with open(png_path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        print("%s is not a PNG" % png_path)
        return 1
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", chunk)
        elif kind == b"IDAT":
            idat += chunk
    width, height, bits, colour, _, _, interlace = header
    channels = {6: 4, 4: 2}.get(colour)
    if bits != 8 or channels is None or interlace:
        print("%s: only 8-bit RGBA or gray+alpha PNGs without interlacing" % png_path)
        return 1
    raw, stride = zlib.decompress(idat), width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append(bytes(line))
        previous = line
    write_pam(pam_path, width, height, channels, 255, "RGB_ALPHA" if channels == 4 else "GRAYSCALE_ALPHA",
              b"".join(rows))
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "make":
        make(sys.argv[2])
    elif len(sys.argv) == 4 and sys.argv[1] == "compare":
        sys.exit(compare(sys.argv[2], sys.argv[3]))
    elif len(sys.argv) == 5 and sys.argv[1:3] == ["compare", "--exact"]:
        sys.exit(compare(sys.argv[3], sys.argv[4], exact=True))
    elif len(sys.argv) in (3, 4) and sys.argv[1] == "opaque":
        sys.exit(opaque(*sys.argv[2:]))
    elif len(sys.argv) == 4 and sys.argv[1] == "frompng":
        sys.exit(frompng(sys.argv[2], sys.argv[3]))
    else:
        print(__doc__)
        sys.exit(2)
