#!/usr/bin/env python3
"""Searches APEX values n/m whose power 2^d is hardest to round: the exact value lies so near the
midpoint between two doubles that a power function good to a few bits beyond the double's 53
rounds it either way. d is the double n/m, as the plug-in computes it. Prints the table that
hard_apex_values.py holds.

Usage: find_hard_apex_values.py [SAMPLES_PER_SHAPE] [KEPT_PER_SHAPE]"""

import decimal
import math
import random
import sys

decimal.getcontext().prec = 45
D = decimal.Decimal

DENOMINATORS = [10, 100, 1000, 10000, 100000, 1000000, 7, 4000000]
# Integer parts of d: every digit of 2^d shows above 2^53; ordinary exposures; shutter speeds of
# many seconds; results that are subnormal doubles.
RANGES = {"all digits": (54, 1023), "ordinary": (0, 31), "long exposures": (-31, -1),
          "subnormal": (-1074, -1023)}
INT32 = 2 ** 31


def extra_bits(d):
    """How many bits beyond the rounding position agree with the midpoint, for 2^d."""
    exponent = max(math.floor(d), -1022)
    places = 52 - exponent  # 2^d * 2^places has its rounding position at the units
    scaled = D(2) ** (D(d) + places)
    distance = abs(scaled - scaled.to_integral_value(decimal.ROUND_FLOOR) - D("0.5"))
    return math.inf if distance == 0 else -float(distance.ln() / D(2).ln())


def search(samples, kept, rng):
    found = []
    for label, (low, high) in RANGES.items():
        for m in DENOMINATORS:
            lo, hi = max(low * m, -INT32), min(high * m, INT32 - 1)
            if lo >= hi:
                continue
            candidates = []
            for _ in range(samples):
                n = rng.randrange(lo, hi)
                if n % m:
                    candidates.append((extra_bits(n / m), n, m))
            candidates.sort(reverse=True)
            found += [(bits, n, m, label) for bits, n, m in candidates[:kept]]
    return found


def main():
    samples = int(sys.argv[1]) if len(sys.argv) > 1 else 20000
    kept = int(sys.argv[2]) if len(sys.argv) > 2 else 4
    print("# (numerator, denominator): 2^d agrees with a rounding midpoint to this many bits")
    print("HARD_APEX_VALUES = [")
    for bits, n, m, label in search(samples, kept, random.Random(2026)):
        print(f"    ({n}, {m}),  # {bits:.1f} bits past the midpoint, {label}")
    print("]")


if __name__ == "__main__":
    main()
