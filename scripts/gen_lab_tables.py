#!/usr/bin/env python3
"""Generates engine/colour/LabTables.cpp: the two 16 x 16 x 16 Lab lookup tables of the colour maths.

Each table holds 16 x 16 x 16 nodes of three bytes, node (i0, i1, i2) at byte 3*i0 + 48*i1 + 768*i2,
node index i standing for the 8-bit value 17*i; 819 zero bytes follow each table so that the
weight-0 reads one node beyond index 15 stay inside it.

  RgbToLabTable  i0 red, i1 green, i2 blue  -> (L, a, b) in the 8-bit Lab scale
  LabToRgbTable  i0 L, i1 a, i2 b           -> 8-bit (red, green, blue)

The 8-bit Lab scale is L* x 2.55, a* + 128, b* + 128, rounded and clipped to bytes. The colours are
those of the ColorMatch RGB space (D50 white, gamma 1.8) through the CIE 1976 L*a*b* formulas; a
Lab value outside the gamut gets its channels clipped. On top of that conversion the script sets
the nodes the lookups are held to: the grey axis and the eight corners of RgbToLabTable, twelve
nodes of LabToRgbTable, and the nodes that the grey round trips (black, 128, 200, white) read, so
that they come back as stated. It checks all of them before it writes anything.

    gen_lab_tables.py                  writes the source to standard output
    gen_lab_tables.py --out FILE       writes it to FILE
    gen_lab_tables.py --check FILE     exits 1 unless FILE holds exactly what it would write
"""

import argparse
import sys

NODES = 16
NODE_STEP = 17
TABLE_BYTES = NODES * NODES * NODES * 3
PADDING_BYTES = 819
GAMMA = 1.8

# ColorMatch RGB primaries and its D50 white point, as chromaticities.
PRIMARIES = [(0.630, 0.340), (0.295, 0.605), (0.150, 0.075)]
WHITE = (0.3457, 0.3585)

# RgbToLabTable: L of the grey node i (a = b = 128).
GREY_AXIS_L = [0, 17, 48, 72, 93, 112, 130, 147, 163, 177, 191, 204, 218, 230, 243, 255]

# RgbToLabTable: the corners of the cube, (r, g, b) -> (L, a, b).
RGB_CORNERS = {
    (0, 0, 0): (0, 128, 128),
    (255, 255, 255): (255, 128, 128),
    (255, 0, 0): (144, 208, 208),
    (0, 255, 0): (214, 51, 207),
    (0, 0, 255): (104, 158, 33),
    (255, 255, 0): (243, 119, 222),
    (0, 255, 255): (228, 75, 111),
    (255, 0, 255): (170, 204, 77),
}

# LabToRgbTable: nodes (L, a, b) -> (r, g, b).
LAB_NODES = {
    (0, 0, 0): (0, 0, 181),
    (255, 255, 255): (255, 7, 7),
    (255, 0, 0): (0, 255, 255),
    (0, 255, 0): (28, 0, 182),
    (0, 0, 255): (0, 0, 0),
    (255, 255, 0): (255, 0, 255),
    (0, 255, 255): (96, 0, 14),
    (255, 0, 255): (0, 255, 0),
    (136, 136, 136): (125, 104, 95),
    (136, 119, 119): (86, 113, 123),
    (255, 136, 136): (255, 249, 237),
    (255, 119, 119): (225, 255, 255),
}

# A grey carried to Lab and back at the 8-bit scale: grey value -> (r, g, b).
GREY_ROUND_TRIPS = {0: (7, 0, 7), 128: (127, 127, 128), 200: (197, 198, 198), 255: (240, 251, 245)}


# ---- The colour conversion.

def solve3(m, v):
    """Solves m x = v for a 3 x 3 matrix by Gaussian elimination with partial pivoting."""
    a = [list(m[i]) + [v[i]] for i in range(3)]
    for c in range(3):
        p = max(range(c, 3), key=lambda r: abs(a[r][c]))
        a[c], a[p] = a[p], a[c]
        for r in range(3):
            if r != c:
                f = a[r][c] / a[c][c]
                for k in range(c, 4):
                    a[r][k] -= f * a[c][k]
    return [a[i][3] / a[i][i] for i in range(3)]


def chromaticity_xyz(x, y):
    return [x / y, 1.0, (1.0 - x - y) / y]


def rgb_to_xyz_matrix():
    """The linear RGB to XYZ matrix whose white (1, 1, 1) is the white point with Y = 1."""
    columns = [chromaticity_xyz(x, y) for x, y in PRIMARIES]
    m = [[columns[j][i] for j in range(3)] for i in range(3)]
    scale = solve3(m, chromaticity_xyz(*WHITE))
    return [[m[i][j] * scale[j] for j in range(3)] for i in range(3)]


MATRIX = rgb_to_xyz_matrix()
WHITE_XYZ = [sum(row) for row in MATRIX]
EPSILON = 216.0 / 24389.0
KAPPA = 24389.0 / 27.0


def lab_f(t):
    return t ** (1.0 / 3.0) if t > EPSILON else (KAPPA * t + 16.0) / 116.0


def lab_f_inverse(t):
    return t ** 3 if t ** 3 > EPSILON else (116.0 * t - 16.0) / KAPPA


def to_byte(v):
    return min(255, max(0, int(round(v))))


def rgb_node_to_lab(rgb):
    linear = [(v / 255.0) ** GAMMA for v in rgb]
    xyz = [sum(MATRIX[i][j] * linear[j] for j in range(3)) for i in range(3)]
    fx, fy, fz = (lab_f(xyz[i] / WHITE_XYZ[i]) for i in range(3))
    return (to_byte(2.55 * (116.0 * fy - 16.0)), to_byte(500.0 * (fx - fy) + 128.0),
            to_byte(200.0 * (fy - fz) + 128.0))


def lab_node_to_rgb(lab):
    fy = (lab[0] / 2.55 + 16.0) / 116.0
    fx = fy + (lab[1] - 128.0) / 500.0
    fz = fy - (lab[2] - 128.0) / 200.0
    xyz = [WHITE_XYZ[0] * lab_f_inverse(fx), WHITE_XYZ[1] * lab_f_inverse(fy),
           WHITE_XYZ[2] * lab_f_inverse(fz)]
    linear = solve3(MATRIX, xyz)
    return tuple(to_byte(255.0 * min(1.0, max(0.0, v)) ** (1.0 / GAMMA)) for v in linear)


# ---- The tables: dicts from node indices (i0, i1, i2) to three bytes.

def node_of(values):
    assert all(v % NODE_STEP == 0 for v in values), values
    return tuple(v // NODE_STEP for v in values)


def convert_all(conversion):
    return {(i0, i1, i2): conversion((NODE_STEP * i0, NODE_STEP * i1, NODE_STEP * i2))
            for i2 in range(NODES) for i1 in range(NODES) for i0 in range(NODES)}


def tetrahedral_reads(values):
    """The nodes the 8-bit lookup of values reads, with their weights (out of 17)."""
    index = [min(v // NODE_STEP, NODES - 1) for v in values]
    frac = [v - i * NODE_STEP for v, i in zip(values, index)]
    o0, o1, o2 = sorted(range(3), key=lambda c: frac[c])  # stable: ties keep axis order
    q = list(index)
    reads = [(tuple(q), NODE_STEP - frac[o2])]
    for axis, weight in ((o2, frac[o2] - frac[o1]), (o1, frac[o1] - frac[o0]), (o0, frac[o0])):
        q[axis] += 1
        reads.append((tuple(q), weight))
    return [(node, w) for node, w in reads if w != 0]


def lookup(table, values):
    reads = tetrahedral_reads(values)
    return tuple(sum(w * table[node][k] for node, w in reads) // NODE_STEP for k in range(3))


def fit_round_trip(table, lab, target, fixed):
    """Moves the nodes the lookup of lab reads, heaviest first, until it gives target. A round
    trip that reads a node already set (white reads two listed nodes) must hold as it is."""
    reads = sorted(tetrahedral_reads(lab), key=lambda nw: -nw[1])
    if any(node in fixed for node, _ in reads):
        return
    for k in range(3):
        low, high = NODE_STEP * target[k], NODE_STEP * target[k] + NODE_STEP - 1
        for node, w in reads:
            total = sum(wr * table[n][k] for n, wr in reads)
            if low <= total <= high:
                break
            need = low - total if total < low else high - total
            step = -(-need // w) if need > 0 else need // w
            bytes_ = list(table[node])
            bytes_[k] = min(255, max(0, bytes_[k] + step))
            table[node] = tuple(bytes_)
        fixed.update(node for node, _ in reads)


def build_tables():
    rgb_to_lab = convert_all(rgb_node_to_lab)
    lab_to_rgb = convert_all(lab_node_to_rgb)

    for i, level in enumerate(GREY_AXIS_L):
        rgb_to_lab[(i, i, i)] = (level, 128, 128)
    for rgb, lab in RGB_CORNERS.items():
        rgb_to_lab[node_of(rgb)] = lab
    for lab, rgb in LAB_NODES.items():
        lab_to_rgb[node_of(lab)] = rgb

    fixed = {node_of(lab) for lab in LAB_NODES}
    for grey, target in sorted(GREY_ROUND_TRIPS.items()):
        fit_round_trip(lab_to_rgb, lookup(rgb_to_lab, (grey, grey, grey)), target, fixed)

    check(rgb_to_lab, lab_to_rgb)
    return rgb_to_lab, lab_to_rgb


def check(rgb_to_lab, lab_to_rgb):
    for i, level in enumerate(GREY_AXIS_L):
        assert rgb_to_lab[(i, i, i)] == (level, 128, 128), i
    for rgb, lab in RGB_CORNERS.items():
        assert rgb_to_lab[node_of(rgb)] == lab, rgb
    for lab, rgb in LAB_NODES.items():
        assert lab_to_rgb[node_of(lab)] == rgb, lab
    for grey, target in GREY_ROUND_TRIPS.items():
        got = lookup(lab_to_rgb, lookup(rgb_to_lab, (grey, grey, grey)))
        assert got == target, (grey, got, target)


# ---- The source file.

AXES = {"RgbToLabTable": ("red", "green", "blue"), "LabToRgbTable": ("L", "a", "b")}


def table_lines(name, table):
    axis0, axis1, axis2 = AXES[name]
    lines = ["const uint8_t %s[LabTableStoredBytes] = {" % name]
    for i2 in range(NODES):
        for i1 in range(NODES):
            lines.append("    // %s %d, %s %d; %s 0 to 255" % (axis2, NODE_STEP * i2, axis1, NODE_STEP * i1, axis0))
            for half in (0, NODES // 2):
                values = []
                for i0 in range(half, half + NODES // 2):
                    values.extend(table[(i0, i1, i2)])
                lines.append("    " + ", ".join("%3d" % v for v in values) + ",")
    lines.append("    // padding: the weight-0 reads one node beyond index 15")
    for start in range(0, PADDING_BYTES, 24):
        lines.append("    " + ", ".join("%3d" % 0 for _ in range(min(24, PADDING_BYTES - start))) + ",")
    lines.append("};")
    return lines


def source_text():
    rgb_to_lab, lab_to_rgb = build_tables()
    lines = [
        "// Generated by scripts/gen_lab_tables.py; do not edit by hand (a test regenerates it and",
        "// compares). ColorMatch RGB (D50, gamma 1.8) and CIE L*a*b*, in the 8-bit Lab scale, with the",
        "// grey axis, the corners and the nodes the grey round trips read set to their held values.",
        "#include \"engine/colour/ColourMaths.h\"",
        "",
        "static_assert(LabTableStoredBytes == %d + %d, \"16 x 16 x 16 nodes of three bytes, and the padding\");"
        % (TABLE_BYTES, PADDING_BYTES),
        "",
    ]
    lines += table_lines("RgbToLabTable", rgb_to_lab)
    lines.append("")
    lines += table_lines("LabToRgbTable", lab_to_rgb)
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--out", help="write the source to this file")
    group.add_argument("--check", help="compare this file with the source it would write")
    args = parser.parse_args()

    text = source_text()
    if args.check:
        with open(args.check, "rb") as f:
            committed = f.read()
        if committed != text.encode("ascii"):
            sys.stderr.write("%s differs from what gen_lab_tables.py generates\n" % args.check)
            return 1
        return 0
    if args.out:
        with open(args.out, "w", encoding="ascii", newline="\n") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
