#!/usr/bin/env python3
"""Writes sample.jpg: a 16x16 baseline JPEG of four coloured squares with an Exif block that
holds the ten fields the plug-in reads. Standard library only; the output is always the same.

The builders here also serve the tests, which make JPEGs with chosen Exif fields."""

import os
import struct
import sys

ASCII, SHORT, LONG, RATIONAL, UNDEFINED, SRATIONAL = 2, 3, 4, 5, 7, 10
TYPE_SIZES = {ASCII: 1, SHORT: 2, LONG: 4, RATIONAL: 8, UNDEFINED: 1, SRATIONAL: 8}
EXIF_IFD_POINTER = 34665


def ascii_field(text):
    return (ASCII, text + b"\0")


def short_field(value):
    return (SHORT, struct.pack("<H", value))


def rational_field(numerator, denominator, kind=RATIONAL):
    return (kind, struct.pack("<ii" if kind == SRATIONAL else "<II", numerator, denominator))


def undefined_field(data):
    return (UNDEFINED, data)


def ifd(fields, offset, pointer_fields=(), order="<"):
    """One directory at `offset` followed by the values that do not fit in an entry, in the byte
    order `order` ("<" little-endian, ">" big-endian). `fields` maps tags to (type, value bytes),
    or lists (tag, (type, value bytes)) pairs, where a tag may come again. `pointer_fields` are
    (tag, target offset) pairs, added as LONG entries."""
    pairs = fields.items() if isinstance(fields, dict) else fields
    entries = [(tag, kind, len(data) // TYPE_SIZES[kind], data) for tag, (kind, data) in pairs]
    entries += [(tag, LONG, 1, struct.pack(order + "I", target)) for tag, target in pointer_fields]
    entries.sort()
    data_offset = offset + 2 + 12 * len(entries) + 4
    table, values = struct.pack(order + "H", len(entries)), b""
    for tag, kind, count, data in entries:
        if len(data) <= 4:
            table += struct.pack(order + "HHI", tag, kind, count) + data.ljust(4, b"\0")
        else:
            table += struct.pack(order + "HHII", tag, kind, count, data_offset + len(values))
            values += data + b"\0" * (len(data) % 2)
    return table + struct.pack(order + "I", 0) + values


def tiff(ifd0, exif, order="<"):
    """A TIFF structure with IFD0 and, when `exif` has fields, an Exif IFD behind it."""
    header = (b"II*\0" if order == "<" else b"MM\0*") + struct.pack(order + "I", 8)
    if not exif:
        return header + ifd(ifd0, 8, order=order)
    size_of_ifd0 = len(ifd(ifd0, 8, [(EXIF_IFD_POINTER, 0)], order))
    exif_offset = 8 + size_of_ifd0
    return (header + ifd(ifd0, 8, [(EXIF_IFD_POINTER, exif_offset)], order)
            + ifd(exif, exif_offset, order=order))


def _segment(marker, payload):
    return struct.pack(">BBH", 0xFF, marker, len(payload) + 2) + payload


# The DC table of the JPEG standard's example tables; an AC table that holds only end-of-block,
# since every block here is flat.
DC_BITS = [0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0]
DC_VALUES = list(range(12))
AC_BITS = [1] + [0] * 15
AC_VALUES = [0x00]


def _huffman_codes(bits, values):
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(bits[length - 1]):
            codes[values[k]] = (code, length)
            code, k = code + 1, k + 1
        code <<= 1
    return codes


class _BitWriter:
    def __init__(self):
        self.out, self.accumulator, self.count = bytearray(), 0, 0

    def put(self, value, length):
        for shift in range(length - 1, -1, -1):
            self.accumulator = (self.accumulator << 1) | ((value >> shift) & 1)
            self.count += 1
            if self.count == 8:
                self.out.append(self.accumulator)
                if self.accumulator == 0xFF:
                    self.out.append(0)  # byte stuffing
                self.accumulator, self.count = 0, 0

    def flush(self):
        if self.count:
            self.put((1 << (8 - self.count)) - 1, 8 - self.count)
        return bytes(self.out)


def _ycbcr(r, g, b):
    return (round(0.299 * r + 0.587 * g + 0.114 * b),
            round(128 - 0.168736 * r - 0.331264 * g + 0.5 * b),
            round(128 + 0.5 * r - 0.418688 * g - 0.081312 * b))


def _scan(block_colours):
    """Entropy-coded data of flat 8x8 blocks, one MCU per block, Y Cb Cr each. With every
    quantiser 8, a flat block of level v has the quantised DC value v - 128."""
    dc, eob = _huffman_codes(DC_BITS, DC_VALUES), _huffman_codes(AC_BITS, AC_VALUES)[0]
    writer, previous = _BitWriter(), [0, 0, 0]
    for colour in block_colours:
        for component, level in enumerate(_ycbcr(*colour)):
            diff = (level - 128) - previous[component]
            previous[component] = level - 128
            category = abs(diff).bit_length()
            writer.put(*dc[category])
            writer.put(diff if diff >= 0 else diff + (1 << category) - 1, category)
            writer.put(*eob)
    return writer.flush()


def jpeg(ifd0, exif=None):
    """A 16x16 JPEG of four coloured squares with an APP1 Exif block of the given fields."""
    size = 16
    frame = struct.pack(">BHHB", 8, size, size, 3) + b"".join(
        struct.pack(">BBB", component, 0x11, 0) for component in (1, 2, 3))
    tables = (b"\x00" + bytes(DC_BITS) + bytes(DC_VALUES)
              + b"\x10" + bytes(AC_BITS) + bytes(AC_VALUES))
    scan_header = struct.pack(">B", 3) + b"\x01\x00\x02\x00\x03\x00" + b"\x00\x3f\x00"
    colours = [(220, 40, 40), (40, 170, 60), (40, 80, 220), (240, 200, 40)]
    return (b"\xff\xd8"
            + _segment(0xE1, b"Exif\0\0" + tiff(ifd0, exif or {}))
            + _segment(0xDB, b"\x00" + bytes([8] * 64))
            + _segment(0xC0, frame)
            + _segment(0xC4, tables)
            + _segment(0xDA, scan_header)
            + _scan(colours)
            + b"\xff\xd9")


def sample():
    ifd0 = {
        272: ascii_field(b"exifac sample camera"),
        315: ascii_field("山田 花子".encode("cp932")),
    }
    exif = {
        33434: rational_field(1, 125),      # ExposureTime
        33437: rational_field(28, 10),      # FNumber
        34855: short_field(200),            # ISOSpeedRatings
        36867: ascii_field(b"2024:05:01 10:30:00"),  # DateTimeOriginal
        37377: rational_field(6966, 1000, SRATIONAL),  # ShutterSpeedValue, about 1/125 s
        37378: rational_field(2971, 1000),  # ApertureValue, about F2.8
        37386: rational_field(50, 1),       # FocalLength
        37510: undefined_field(b"ASCII\0\0\0" + b"Four squares, for exifac"),  # UserComment
    }
    return jpeg(ifd0, exif)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "sample.jpg")
    with open(target, "wb") as out:
        out.write(sample())
