#!/usr/bin/env python3
"""Builds the plug-in property list (PIPL) and the scripting terminology (AETE) of a module.

Both resources are written in the byte order of the Windows hosts: integers little-endian,
four-character codes as little-endian 32-bit integers whose most significant byte is the first
character (so their bytes stand reversed in the file), Pascal strings as a length byte and the
text. The values come from resources/PluginProperties.json: the shared values plus the edition's
name and code.

    gen_plugin_resources.py --edition e --processor x64 --out-dir DIR [--description FILE]

writes DIR/pipl.bin and DIR/aete.bin. The processor chooses the entry-point property: '8664' for
64-bit modules, 'wx86' for 32-bit ones.
"""

import argparse
import json
import os
import struct
import sys

DEFAULT_DESCRIPTION = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources",
                                   "PluginProperties.json")

VENDOR = "8BIM"
ENTRY_POINT_KEYS = {"x64": "8664", "x86": "wx86"}


def four_cc(code):
    text = code.encode("latin-1")
    if len(text) != 4:
        raise ValueError("a four-character code needs four characters: %r" % code)
    return struct.pack("<I", int.from_bytes(text, "big"))


def int16(value):
    return struct.pack("<h", value)


def uint16(value):
    return struct.pack("<H", value)


def int32(value):
    return struct.pack("<i", value)


def pascal_string(text):
    data = text.encode("latin-1")
    if len(data) > 255:
        raise ValueError("a Pascal string holds at most 255 bytes: %r" % text)
    return bytes([len(data)]) + data


def c_string(text):
    return text.encode("latin-1") + b"\0"


def load_edition(description_path, edition):
    with open(description_path, encoding="utf-8") as f:
        description = json.load(f)
    if edition not in description["editions"]:
        raise ValueError("no edition %r in %s" % (edition, description_path))
    values = dict(description["shared"])
    values.update(description["editions"][edition])
    return values


def property_bytes(key, value):
    # The length counts the value alone; the padding to a multiple of 4 does not count.
    padding = b"\0" * (-len(value) % 4)
    return four_cc(VENDOR) + four_cc(key) + int32(0) + int32(len(value)) + value + padding


def build_pipl(values, processor):
    scope = values["category"] + " " + values["name"]
    terminology = (int32(0) + four_cc(values["code"]) + four_cc(values["code"]) +
                   int16(values["terminologyId"]) + c_string(scope))
    properties = [
        ("kind", four_cc(values["kind"])),
        ("name", pascal_string(values["name"])),
        ("catg", pascal_string(values["category"])),
        ("vers", int32(values["interfaceVersion"])),
        (ENTRY_POINT_KEYS[processor], c_string(values["entryPoint"])),
        ("ms32", b"".join(int32(v) for v in values["maxSize"])),
        ("hstm", terminology),
        ("mode", bytes(values["modeFlags"])),
    ]
    properties += [("enbl", c_string(condition)) for condition in values["enable"]]
    properties.append(("fici", b"".join(bytes(case) for case in values["filterCases"])))
    header = int16(1) + int32(0) + int32(len(properties))
    return header + b"".join(property_bytes(key, value) for key, value in properties)


def build_aete(values):
    code = four_cc(values["code"])
    header = int16(1) + bytes([1, 0]) + int16(0) + int16(0) + int16(1)
    suite = (pascal_string(values["category"]) + pascal_string(values["name"]) + code +
             int16(1) + int16(1) + int16(1))
    event = (pascal_string(values["name"]) + pascal_string(values["description"]) + code + code +
             four_cc(values["replyType"]) + pascal_string("") + int16(0) +
             four_cc(values["directParameterType"]) + pascal_string("") +
             uint16(values["directParameterFlags"]) +
             int16(0) * 4)  # parameters, classes, comparison operators, enumerations
    return header + suite + event


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--edition", required=True)
    parser.add_argument("--processor", required=True, choices=sorted(ENTRY_POINT_KEYS))
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--description", default=DEFAULT_DESCRIPTION)
    args = parser.parse_args(argv)

    values = load_edition(args.description, args.edition)
    os.makedirs(args.out_dir, exist_ok=True)
    for name, data in (("pipl.bin", build_pipl(values, args.processor)), ("aete.bin", build_aete(values))):
        with open(os.path.join(args.out_dir, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
