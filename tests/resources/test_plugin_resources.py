#!/usr/bin/env python3
"""The property list and the scripting terminology of every module, byte for byte.

The expected bytes are written out by hand, property by property: little-endian integers,
four-character codes with their bytes reversed, value lengths without the padding.
"""

import os
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "scripts"))
import gen_plugin_resources  # noqa: E402

H = bytes.fromhex


def expected_pipl(letter, entry_key):
    name = b"Tarnwell " + letter
    code = {b"D": b"dwtM", b"E": b"ewtM", b"F": b"fwtM"}[letter]
    enable_rgb = b"in (PSHOP_ImageMode, RGBMode,  RGB48Mode, RGB96Mode) \0"
    enable_all = (b"( in (PSHOP_ImageMode, RGBMode, GrayScaleMode, RGB48Mode, Gray16Mode, Gray32Mode, "
                  b"RGB96Mode) ) && (PSHOP_ImageMode !=  MultichannelMode) \0")
    return b"".join([
        H("0100 00000000 0b000000"),                                       # version 1, 0, 11 properties
        b"MIB8" + b"dnik" + H("00000000 04000000") + b"MFB8",              # kind: filter
        b"MIB8" + b"eman" + H("00000000 0b000000 0a") + name + H("00"),    # name, 11 bytes + 1 pad
        b"MIB8" + b"gtac" + H("00000000 0a000000 09") + b"Marrowind" + H("0000"),
        b"MIB8" + b"srev" + H("00000000 04000000 00000400"),               # interface 4.0
        b"MIB8" + entry_key + H("00000000 0b000000") + b"PluginMain\0" + H("00"),
        b"MIB8" + b"23sm" + H("00000000 08000000 80841e00 80841e00"),      # 2,000,000 a side
        b"MIB8" + b"mtsh" + H("00000000 23000000 00000000") + code + code + H("803e") +
        b"Marrowind " + name + H("00") + H("00"),                           # 35 bytes + 1 pad
        b"MIB8" + b"edom" + H("00000000 04000000 10000000"),               # RGB alone
        b"MIB8" + b"lbne" + H("00000000 36000000") + enable_rgb + H("0000"),
        b"MIB8" + b"lbne" + H("00000000 8a000000") + enable_all + H("0000"),
        b"MIB8" + b"icif" + H("00000000 1c000000") + H("01010100") * 7,
    ])


def expected_aete(letter):
    name = b"Tarnwell " + letter
    code = {b"D": b"dwtM", b"E": b"ewtM", b"F": b"fwtM"}[letter]
    return b"".join([
        H("0100 01 00 0000 0000 0100"),                  # 1, version 1.0, language, script, one suite
        H("09") + b"Marrowind" + H("0a") + name + code + H("0100 0100 0100"),
        H("0a") + name + H("1a") + b"Fills in transparent areas" + code + code,
        b"llun" + H("00") + H("0000"),                   # reply: none
        b"RmI#" + H("00") + H("00b0"),                   # direct parameter
        H("0000 0000 0000 0000"),
    ])


class PluginResourceBytes(unittest.TestCase):
    def generate(self, edition, processor):
        with tempfile.TemporaryDirectory() as out:
            self.assertEqual(gen_plugin_resources.main(
                ["--edition", edition, "--processor", processor, "--out-dir", out]), 0)
            with open(os.path.join(out, "pipl.bin"), "rb") as f:
                pipl = f.read()
            with open(os.path.join(out, "aete.bin"), "rb") as f:
                aete = f.read()
        return pipl, aete

    def test_each_module(self):
        modules = [("d", "x64", b"D", b"4668"), ("e", "x64", b"E", b"4668"), ("f", "x86", b"F", b"68xw"),
                   ("f", "x64", b"F", b"4668")]  # the last: the 64-bit test build of edition F
        for edition, processor, letter, key in modules:
            with self.subTest(edition=edition, processor=processor):
                pipl, aete = self.generate(edition, processor)
                self.assertEqual(pipl.hex(" "), expected_pipl(letter, key).hex(" "))
                self.assertEqual(aete.hex(" "), expected_aete(letter).hex(" "))

    def test_sizes(self):
        pipl, aete = self.generate("e", "x64")
        self.assertEqual(len(pipl), 502)
        self.assertEqual(len(aete), 109)

    def test_editions_differ_only_in_letter_and_entry_key(self):
        e_pipl, e_aete = self.generate("e", "x64")
        f_pipl, f_aete = self.generate("f", "x86")
        differing = [i for i in range(len(e_pipl)) if e_pipl[i] != f_pipl[i]]
        # The name's letter, the entry-point key, the two codes' letters and the scope's letter.
        self.assertEqual(len(differing), 1 + 4 + 2 + 1)
        self.assertEqual(sum(a != b for a, b in zip(e_aete, f_aete)), 5)


if __name__ == "__main__":
    unittest.main()
