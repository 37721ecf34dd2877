#!/usr/bin/env python3
"""Reads the resources back from built Windows modules (.8bf) and checks them.

    check_module_resources.py MODULE.8bf [MODULE.8bf ...]

For each module: the processor and the exported PluginMain; the property list and terminology
byte for byte (as generated for the module's edition and processor); the six dialogs with their
titles, sizes and controls; the bitmaps, icon groups, JPEG picture, manifests and string table.
The edition is read from the file name ("Tarnwell E-150 64bit.8bf"). Prints one line per module
and every problem found, then "check-module-resources: N passed, M failed"; the exit status is 1
when any module failed.
"""

import os
import re
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import gen_plugin_resources  # noqa: E402

RT_ICON, RT_BITMAP, RT_DIALOG, RT_STRING, RT_GROUP_ICON, RT_MANIFEST = 3, 2, 5, 6, 14, 24
MACHINES = {0x8664: "x64", 0x14C: "x86"}
NO_ID = 0xFFFF  # a control without an id (-1)

WS_VISIBLE = 0x10000000
DIALOG_STYLE = 0x80000000 | 0x00C00000 | 0x00080000 | 0x80  # popup, caption, system menu, modal frame
WS_EX_TRANSPARENT = 0x20
STATIC, BUTTON = 0x82, 0x80

# Dialogs: title, size, and controls as (id, class, text, x, y, width, height).
DIALOGS = {
    "ABOUTBOX": ("About", 235, 119, [
        (223, STATIC, "", 38, 9, 73, 9),
        (NO_ID, STATIC, 256, 16, 6, 20, 20),
        (99, STATIC, "\nTarnwell {ed}\n\nFills in transparent areas", 17, 32, 202, 43),
        (5, BUTTON, "Visit Marrowind's website...", 17, 91, 202, 14)]),
    "REFUSAL1": ("Needs Transparency", 176, 97, [
        (1, BUTTON, "Cancel", 118, 76, 50, 14),
        (NO_ID, STATIC, "This filter cannot operate on the image's background. Use it on a layer with "
                        "transparent regions.", 57, 17, 106, 43),
        (NO_ID, STATIC, 148, 11, 17, 20, 20)]),
    "REFUSAL2": ("Old standard", 176, 97, [
        (1, BUTTON, "Cancel", 118, 76, 50, 14),
        (NO_ID, STATIC, "This filter cannot run because the paint program does not support enough of the "
                        "Photoshop plug-in standard.", 57, 17, 106, 43),
        (NO_ID, STATIC, 148, 11, 17, 21, 20)]),
    "NOT_ENOUGH_MEMORY": ("Not Enough Memory", 176, 97, [
        (1, BUTTON, "Cancel", 118, 76, 50, 14),
        (NO_ID, STATIC, "The filter cannot run because it can't get enough RAM (memory). Try re-selecting "
                        "the image.", 57, 17, 106, 43),
        (NO_ID, STATIC, 148, 11, 17, 21, 20)]),
    "SORRY3": ("Error", 257, 126, [
        (1, BUTTON, "OK", 201, 106, 50, 14),
        (NO_ID, STATIC, 148, 9, 8, 20, 20),
        (NO_ID, STATIC, "A problem occurred:", 41, 17, 119, 11),
        (NO_ID, STATIC, "^0", 41, 38, 202, 8),
        (NO_ID, STATIC, "^1", 41, 54, 202, 8),
        (NO_ID, STATIC, "^2", 41, 70, 202, 8),
        (NO_ID, STATIC, "^3", 41, 86, 202, 8)]),
    "COMPLAIN_KZ": ("Cannot open browser", 182, 100, [
        (1, BUTTON, None, 125, 78, 50, 14),
        (NO_ID, STATIC, 148, 9, 8, 20, 20),
        (NO_ID, STATIC, None, 47, 17, 117, 54)]),
}
BITMAPS = {270: (109, 14, 24), 271: (218, 28, 24), 104: (187, 37, 8), 105: (21, 21, 24), 118: (149, 14, 4),
           127: (110, 14, 8)}
ICON_GROUPS = {256: [(16, 32), (32, 32), (64, 32)], 148: [(32, 4), (32, 8)]}


class PeFile:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("not a PE file")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("not a PE file")
        self.machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        directories = optional + (96 if magic == 0x10B else 112)
        self.directories = [struct.unpack_from("<II", data, directories + 8 * i) for i in range(16)]
        self.sections = []
        for i in range(sections):
            base = optional + optional_size + 40 * i
            vsize, vaddr, raw_size, raw_pointer = struct.unpack_from("<IIII", data, base + 8)
            self.sections.append((vaddr, max(vsize, raw_size), raw_pointer))

    def offset(self, rva):
        for vaddr, size, raw in self.sections:
            if vaddr <= rva < vaddr + size:
                return rva - vaddr + raw
        raise ValueError("address 0x%x is in no section" % rva)

    def c_string(self, rva):
        start = self.offset(rva)
        return self.data[start:self.data.index(b"\0", start)].decode("latin-1")

    def exports(self):
        rva, size = self.directories[0]
        if not size:
            return []
        base = self.offset(rva)
        count, names = struct.unpack_from("<I", self.data, base + 24)[0], struct.unpack_from("<I", self.data, base + 32)[0]
        return [self.c_string(struct.unpack_from("<I", self.data, self.offset(names) + 4 * i)[0]) for i in range(count)]

    def resources(self):
        """{type: {name: bytes}}, types and names as ints or upper-case strings, first language."""
        rva, size = self.directories[2]
        if not size:
            return {}
        root = self.offset(rva)

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, root + directory + 12)
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data, root + directory + 16 + 8 * i)
                if name & 0x80000000:
                    at = root + (name & 0x7FFFFFFF)
                    length = struct.unpack_from("<H", self.data, at)[0]
                    name = self.data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
                yield name, target

        result = {}
        for kind, type_dir in entries(0):
            for name, name_dir in entries(type_dir & 0x7FFFFFFF):
                _, leaf = next(entries(name_dir & 0x7FFFFFFF))
                data_rva, data_size = struct.unpack_from("<II", self.data, root + leaf)
                start = self.offset(data_rva)
                result.setdefault(kind, {})[name] = self.data[start:start + data_size]
        return result


def read_sz_or_ord(data, at):
    first = struct.unpack_from("<H", data, at)[0]
    if first == 0xFFFF:
        return struct.unpack_from("<H", data, at + 2)[0], at + 4
    end = at
    while struct.unpack_from("<H", data, end)[0]:
        end += 2
    return data[at:end].decode("utf-16-le"), end + 2


def parse_dialog(data):
    version, signature = struct.unpack_from("<HH", data, 0)
    if (version, signature) != (1, 0xFFFF):
        raise ValueError("not an extended dialog template")
    _, ex_style, style, count, x, y, cx, cy = struct.unpack_from("<IIIHhhhh", data, 4)
    at = 26
    _, at = read_sz_or_ord(data, at)  # menu
    _, at = read_sz_or_ord(data, at)  # class
    title, at = read_sz_or_ord(data, at)
    font = None
    if style & 0x40:  # DS_SETFONT
        points = struct.unpack_from("<H", data, at)[0]
        face, at = read_sz_or_ord(data, at + 6)
        font = (points, face)
    controls = []
    for _ in range(count):
        at = (at + 3) & ~3
        _, item_ex_style, item_style, ix, iy, icx, icy, item_id = struct.unpack_from("<IIIhhhhI", data, at)
        cls, at = read_sz_or_ord(data, at + 24)
        text, at = read_sz_or_ord(data, at)
        extra = struct.unpack_from("<H", data, at)[0]
        at += 2 + extra
        controls.append({"id": item_id & 0xFFFF, "class": cls, "text": text, "rect": (ix, iy, icx, icy),
                         "style": item_style, "exStyle": item_ex_style})
    return {"style": style, "title": title, "size": (cx, cy), "font": font, "controls": controls}


def strings(table, first_id, last_id):
    found = {}
    for block in range(first_id // 16, last_id // 16 + 1):
        data = table.get(block + 1)
        if data is None:
            continue
        at = 0
        for i in range(16):
            length = struct.unpack_from("<H", data, at)[0]
            if length:
                found[block * 16 + i] = data[at + 2:at + 2 + 2 * length].decode("utf-16-le")
            at += 2 + 2 * length
    return found


def check_module(path):
    problems = []

    def expect(condition, message):
        if not condition:
            problems.append(message)

    match = re.search(r"Tarnwell ([DEF])-", os.path.basename(path))
    if not match:
        return ["cannot tell the edition from the file name"]
    ed = match.group(1)
    with open(path, "rb") as f:
        pe = PeFile(f.read())
    processor = MACHINES.get(pe.machine)
    expect(processor is not None, "unknown machine 0x%x" % pe.machine)
    if "32bit" in path:
        expect(processor == "x86", "a 32-bit module built for %s" % processor)
    expect("PluginMain" in pe.exports(), "PluginMain is not exported")
    res = pe.resources()

    values = gen_plugin_resources.load_edition(gen_plugin_resources.DEFAULT_DESCRIPTION, ed.lower())
    pipl = res.get("PIPL", {}).get(16000)
    expect(pipl == gen_plugin_resources.build_pipl(values, processor or "x64"), "PIPL 16000 missing or wrong")
    aete = res.get("AETE", {}).get(16000)
    expect(aete == gen_plugin_resources.build_aete(values), "AETE 16000 missing or wrong")

    dialogs = res.get(RT_DIALOG, {})
    expect(set(dialogs) == set(DIALOGS), "dialogs: %s" % sorted(map(str, dialogs)))
    for name, (title, width, height, controls) in DIALOGS.items():
        if name not in dialogs:
            continue
        dialog = parse_dialog(dialogs[name])
        expect(dialog["title"] == title, "%s: title %r" % (name, dialog["title"]))
        expect(dialog["size"] == (width, height), "%s: size %s" % (name, dialog["size"]))
        expect(dialog["style"] & DIALOG_STYLE == DIALOG_STYLE, "%s: style 0x%x" % (name, dialog["style"]))
        expect(dialog["font"] == (8, "MS Sans Serif"), "%s: font %s" % (name, dialog["font"]))
        found = dialog["controls"]
        expect(len(found) == len(controls), "%s: %d controls" % (name, len(found)))
        for want, got in zip(controls, found):
            cid, cls, text, x, y, w, h = want
            if isinstance(text, str):
                text = text.format(ed=ed)
            got_class = {"STATIC": STATIC, "BUTTON": BUTTON}.get(got["class"], got["class"])
            expect(got["id"] == cid and got_class == cls and got["rect"] == (x, y, w, h)
                   and (text is None or got["text"] == text), "%s: control %s" % (name, got))
        if name != "ABOUTBOX" and found:
            expect(found[0]["style"] & 0xF == 1, "%s: the button is not the default one" % name)  # BS_DEFPUSHBUTTON
        if name == "ABOUTBOX" and len(found) == 4:
            expect(not found[0]["style"] & WS_VISIBLE, "ABOUTBOX: the picture's marker is visible")
            expect(found[1]["exStyle"] & WS_EX_TRANSPARENT and found[2]["exStyle"] & WS_EX_TRANSPARENT,
                   "ABOUTBOX: icon and text are not transparent")
            expect(found[2]["style"] & 0x3 == 1, "ABOUTBOX: the text is not centred")

    bitmaps = res.get(RT_BITMAP, {})
    expect(set(bitmaps) == set(BITMAPS), "bitmaps: %s" % sorted(bitmaps))
    for bid, (width, height, bits) in BITMAPS.items():
        if bid in bitmaps:
            _, w, h, _, b = struct.unpack_from("<IiiHH", bitmaps[bid], 0)
            expect((w, abs(h), b) == (width, height, bits), "bitmap %d: %dx%d, %d bits" % (bid, w, h, b))

    groups = res.get(RT_GROUP_ICON, {})
    icons = res.get(RT_ICON, {})
    expect(set(groups) == set(ICON_GROUPS), "icon groups: %s" % sorted(groups))
    for gid, images in ICON_GROUPS.items():
        if gid not in groups:
            continue
        data = groups[gid]
        count = struct.unpack_from("<H", data, 4)[0]
        entries = [struct.unpack_from("<BBBBHHIH", data, 6 + 14 * i) for i in range(count)]
        expect(sorted((e[0] or 256, e[5]) for e in entries) == sorted(images), "icon group %d: %s" % (gid, entries))
        expect(all(e[7] in icons for e in entries), "icon group %d names a missing icon" % gid)

    jpeg = res.get("JPEG", {}).get(257, b"")
    expect(jpeg[:2] == b"\xff\xd8" and jpeg[-2:] == b"\xff\xd9", "JPEG 257 missing or not a JPEG picture")

    manifests = res.get(RT_MANIFEST, {})
    expect(set(manifests) == {1, 2, 123}, "manifests: %s" % sorted(manifests))
    main = manifests.get(1, b"").decode("utf-8", "replace")
    expect(manifests.get(1) == manifests.get(123), "manifests 1 and 123 differ")
    expect('name="Marrowind.Tarnwell.%s"' % ed in main and 'version="1.0.0.0"' in main,
           "manifest 1: no assembly identity of the module")
    expect('name="Microsoft.Windows.Common-Controls"' in main and 'version="6.0.0.0"' in main
           and 'processorArchitecture="*"' in main and 'publicKeyToken="6595b64144ccf1df"' in main,
           "manifest 1: no common-controls dependency")
    expect(b'level="asInvoker"' in manifests.get(2, b"") and b'uiAccess="false"' in manifests.get(2, b""),
           "manifest 2: no execution level")

    table = strings(res.get(RT_STRING, {}), 16000, 16994)
    expect(table.get(16000) == "Tarnwell " + ed and 16994 in table and all(16000 <= i <= 16994 for i in table),
           "string table: %s" % sorted(table))
    return problems


def main(argv):
    if not argv:
        print(__doc__.strip())
        return 2
    passed = failed = 0
    for path in argv:
        try:
            problems = check_module(path)
        except (OSError, ValueError, struct.error) as error:
            problems = [str(error)]
        print("%s %s" % ("FAIL" if problems else "ok  ", path))
        for problem in problems:
            print("     " + problem)
        passed, failed = (passed, failed + 1) if problems else (passed + 1, failed)
    print("check-module-resources: %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
