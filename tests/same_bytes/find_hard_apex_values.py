#!/usr/bin/env python3
"""Searches APEX values n/m whose power 2^d is hardest to round: the exact value lies so near the
midpoint between two doubles that a power function good to a few bits beyond the double's 53
rounds it either way. d is the double n/m, as the plug-in computes it. Prints the table that
hard_apex_values.py holds.

Usage: find_hard_apex_values.py [WINDOWS_PER_SHAPE] [WINDOW_SIZE] [KEPT_PER_SHAPE]"""

import decimal
import random
import sys

decimal.getcontext().prec = 80
D = decimal.Decimal

DENOMINATORS = [10, 100, 1000, 10000, 100000, 1000000, 7, 4000000]
# Integer parts of d: every digit of 2^d shows above 2^53; ordinary exposures; shutter speeds of
# many seconds; results that are subnormal doubles.
RANGES = {"all digits": (54, 1023), "ordinary": (0, 31), "long exposures": (-31, -1),
          "subnormal": (-1074, -1023)}
INT32 = 2 ** 31
F = 200  # fraction bits of the fixed-point numbers
ONE = 1 << F
LN2 = int(D(2).ln() * ONE)


def fixed_power_of_two(exponent):
    """2^exponent as a fixed-point number, for a Decimal or Fraction-like exponent in [0, 64)."""
    return int((D(2) ** exponent) * ONE)


def window(m, n0, count):
    """(extra bits, n) for n = n0 .. n0 + count - 1: how many bits past the rounding position the
    exact 2^d, d the double n/m, agrees with the midpoint between two doubles. 2^(n/m) is
    stepped exactly in fixed point and corrected by 2^(d - n/m)."""
    base = n0 // m
    step = fixed_power_of_two(D(1) / D(m))
    y = fixed_power_of_two(D(n0 - base * m) / D(m))  # 2^(n/m - base)
    found = []
    for n in range(n0, n0 + count):
        d = n / m
        a, b = d.as_integer_ratio()
        delta = ((a * m - n * b) << F) // (m * b)
        t = delta * LN2 >> F
        value = y * (ONE + t + (t * t >> (F + 1))) >> F  # 2^(d - base)
        exponent = max(int(d // 1), -1022)
        z = value << (base - exponent + 52) if base - exponent + 52 >= 0 else 0
        distance = abs((z & (ONE - 1)) - ONE // 2)
        found.append((F - distance.bit_length() if distance else F, n))
        y = y * step >> F
    return found


def search(windows, size, kept, rng):
    found = []
    for label, (low, high) in RANGES.items():
        for m in DENOMINATORS:
            lo, hi = max(low * m, -INT32), min(high * m, INT32 - 1)
            if lo >= hi:
                continue
            candidates = []
            if hi - lo <= windows * size:
                candidates = window(m, lo, hi - lo)
            for _ in range(windows if hi - lo > windows * size else 0):
                candidates += window(m, rng.randrange(lo, hi - size), size)
            candidates = sorted(set(c for c in candidates if c[1] % m), reverse=True)
            found += [(bits, n, m, label) for bits, n in candidates[:kept]]
    return found


def main():
    windows = int(sys.argv[1]) if len(sys.argv) > 1 else 2
    size = int(sys.argv[2]) if len(sys.argv) > 2 else 100000
    kept = int(sys.argv[3]) if len(sys.argv) > 3 else 6
    print("# (numerator, denominator): 2^d agrees with a rounding midpoint to this many bits")
    print("HARD_APEX_VALUES = [")
    for bits, n, m, label in search(windows, size, kept, random.Random(2026)):
        print(f"    ({n}, {m}),  # {bits} bits past the midpoint, {label}")
    print("]")


if __name__ == "__main__":
    main()
