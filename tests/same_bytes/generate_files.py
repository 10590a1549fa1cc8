#!/usr/bin/env python3
"""Writes JPEG files whose Exif blocks hold values of every kind for the ten fields the plug-in
reads, in both byte orders: rationals n/m of the shapes cameras write and extreme ones, zero
denominators, negative and huge APEX values, values near 1024 and the hardest to round (the
table that the tests of 2^d keep), texts of 256 bytes and more, long user comments, texts
without a closing zero, files cut short, and files of many entries that share one text, which
reach the record's budget. The same arguments always give the same files.

Usage: generate_files.py FOLDER [COUNT]"""

import os
import random
import re
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "samples"))
from make_sample import ASCII, RATIONAL, SHORT, SRATIONAL, UNDEFINED, tiff  # noqa: E402

MODEL, ARTIST = 272, 315
EXPOSURE_TIME, F_NUMBER, ISO, DATE_TIME = 33434, 33437, 34855, 36867
SHUTTER, APERTURE, FOCAL_LENGTH, USER_COMMENT = 37377, 37378, 37386, 37510
U32, I32 = 2 ** 32, 2 ** 31
DENOMINATORS = [1, 10, 100, 1000, 1000000]


def hard_quotients():
    """The quotients n/m hardest to round that the tests of 2^d keep (kHardQuotients)."""
    with open(os.path.join(HERE, "..", "support", "exp2_values.cpp"), encoding="utf-8") as source:
        table = re.search(r"kHardQuotients\[\w*\] = \{(.*?)\n\};", source.read(), re.S)
    pairs = re.findall(r"\{(-?\d+), (\d+)\}", table.group(1)) if table else []
    if len(pairs) < 10:
        sys.exit("no table kHardQuotients in tests/support/exp2_values.cpp")
    return [(int(n), int(m)) for n, m in pairs]


HARD_QUOTIENTS = hard_quotients()


def jpeg(tiff_bytes, rng):
    """SOI, sometimes a JFIF segment, the APP1 Exif segment, a stand-in scan, EOI."""
    out = b"\xff\xd8"
    if rng.random() < 0.3:
        out += b"\xff\xe0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0"
    payload = b"Exif\0\0" + tiff_bytes
    out += b"\xff\xe1" + struct.pack(">H", min(len(payload) + 2, 0xFFFF)) + payload
    return out + b"\xff\xda\x00\x02" + bytes(rng.randrange(256) for _ in range(16)) + b"\xff\xd9"


# Values.

def rational(rng):
    """(numerator, denominator) of any 32-bit shape, unsigned."""
    shape = rng.random()
    if shape < 0.5:
        m = rng.choice(DENOMINATORS)
        return rng.randrange(0, min(U32, m * rng.choice([2, 40, 1000, 100000]))), m
    if shape < 0.6:
        return rng.randrange(U32), 0
    if shape < 0.7:
        return 0, rng.randrange(U32)
    if shape < 0.85:
        return rng.choice([0, 1, 2, U32 - 1, I32, I32 - 1]), rng.choice([0, 1, 2, U32 - 1, I32])
    return rng.randrange(U32), rng.randrange(1, U32)


def apex(rng, signed):
    """An APEX value as (numerator, denominator), in 32-bit unsigned form."""
    shape = rng.random()
    if shape < 0.3:
        n, m = rng.choice(HARD_QUOTIENTS)
    elif shape < 0.45:
        m = rng.choice([1, 10, 100, 1000, 1000000, 1 << 20])
        n = 1024 * m + rng.randrange(-3, 4) * rng.choice([1, m // 1000 or 1, m])
    elif shape < 0.6:
        m = rng.choice(DENOMINATORS)
        n = rng.randrange(-40 * m, 40 * m)
    elif shape < 0.7:
        m = rng.choice([1, 10, 100, 1000, 1000000])
        n = -rng.randrange(1020 * m, min(1080 * m, I32))
    elif shape < 0.8:
        m = rng.choice(DENOMINATORS)
        n = rng.randrange(53 * m, min(1024 * m, I32))
    else:
        n, m = rational(rng)
        if signed and rng.random() < 0.5:
            m = -rng.randrange(1, I32)
    if not signed:
        n = abs(n)
    return n % U32, m % U32


def drawn(rng, alphabet, length):
    """`length` bytes of `alphabet`, the draws of rng.choice one a byte (the same bytes from the
    same seed) at a third of its cost: the long comments took most of the run."""
    bits, count = rng.getrandbits, len(alphabet)
    width = count.bit_length()
    out = bytearray(length)
    for i in range(length):
        r = bits(width)
        while r >= count:
            r = bits(width)
        out[i] = alphabet[r]
    return bytes(out)


def text(rng, allow_missing_zero=True):
    """A text of 0 to 600 bytes (sometimes far more) of any bytes but zero; with or without its
    closing zero."""
    length = rng.choice([0, 1, 3, 4, 5, 20, 255, 256, 257, 300, 600, rng.randrange(2000, 9000)])
    alphabet = rng.choice([b"ABCxyz 0123456789-_.", bytes(range(1, 256)),
                           "山田花子カメラ表示".encode("cp932")])
    body = drawn(rng, alphabet, length)
    zero = b"" if allow_missing_zero and rng.random() < 0.15 else b"\0"
    return body + zero


def date_time(rng):
    if rng.random() < 0.7:
        return (f"{rng.randrange(1900, 2100):04d}:{rng.randrange(1, 13):02d}:"
                f"{rng.randrange(1, 32):02d} {rng.randrange(24):02d}:{rng.randrange(60):02d}:"
                f"{rng.randrange(60):02d}\0").encode()
    return bytes(rng.randrange(256) for _ in range(20))


def user_comment(rng):
    prefix = rng.choice([b"ASCII\0\0\0", b"JIS\0\0\0\0\0", b"UNICODE\0", bytes(8)])
    length = rng.choice([0, 1, 255, 256, 1000, rng.randrange(4000, 70000)])
    body = drawn(rng, b"comment text \x82\xa0\x83\x41", length)
    return prefix + body + (b"" if rng.random() < 0.2 else b"\0")


def shared_text_tiff(rng, order):
    """IFD0 of a hundred to fifteen hundred camera name and author entries that all point at one
    text: the record's budget of bytes ends the additions part way, and with long texts the
    budget of text bytes read too, at an entry that depends on how the record counts its bytes."""
    entries = rng.randrange(100, 1500)
    body = drawn(rng, b"ABCxyz 0123456789", rng.randrange(200, 6000))
    body += b"" if rng.random() < 0.2 else b"\0"
    text_at = 8 + 2 + 12 * entries + 4
    header = (b"II*\0" if order == "<" else b"MM\0*") + struct.pack(order + "I", 8)
    table = struct.pack(order + "H", entries) + b"".join(
        struct.pack(order + "HHII", rng.choice([MODEL, ARTIST]), ASCII, len(body), text_at)
        for _ in range(entries))
    return header + table + struct.pack(order + "I", 0) + body


def file_bytes(rng):
    order = rng.choice("<>")
    if rng.random() < 0.01:
        return jpeg(shared_text_tiff(rng, order), rng)

    def rational_field(value, kind=RATIONAL):
        return kind, struct.pack(order + "II", *value)

    ifd0 = [(tag, (ASCII, text(rng))) for tag in (MODEL, ARTIST) if rng.random() < 0.9]
    exif = [
        (EXPOSURE_TIME, rational_field(rational(rng))),
        (F_NUMBER, rational_field(rational(rng))),
        (ISO, (SHORT, struct.pack(order + "H", rng.choice([0, 50, 100, 3200, 65535,
                                                           rng.randrange(65536)])))),
        (DATE_TIME, (ASCII, date_time(rng))),
        (SHUTTER, rational_field(apex(rng, signed=True), SRATIONAL)),
        (APERTURE, rational_field(apex(rng, signed=False))),
        (FOCAL_LENGTH, rational_field(rational(rng))),
        (USER_COMMENT, (UNDEFINED, user_comment(rng))),
    ]
    # More APEX values in some files: each entry gives its own attribute.
    for _ in range(rng.choice([0, 0, 4, 12])):
        exif.append((SHUTTER, rational_field(apex(rng, signed=True), SRATIONAL)))
        exif.append((APERTURE, rational_field(apex(rng, signed=False))))
    data = tiff(ifd0, [field for field in exif if rng.random() < 0.95], order)
    if rng.random() < 0.1:
        data = data[:rng.randrange(8, len(data))]  # cut short: values past the end of the data
    return jpeg(data, rng)


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    os.makedirs(folder, exist_ok=True)
    for i in range(count):
        rng = random.Random(i)
        with open(os.path.join(folder, f"generated-{i:05d}.jpg"), "wb") as out:
            out.write(file_bytes(rng))


if __name__ == "__main__":
    main()
