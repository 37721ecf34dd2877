"""PNG files written by hand, standard library only: 8 bits a sample, rows unfiltered."""
import struct
import zlib

RGB = 2  # PNG colour types
RGBA = 6


def png_bytes(width, height, colour_type, raw):
    """The PNG file of `raw`, its rows each a filter byte 0 followed by the row's samples."""

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))
