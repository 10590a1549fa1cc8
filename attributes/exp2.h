// 2 to the power d, correctly rounded: the double nearest to the exact value, the same on every
// build. The platform's pow is not (its last bit differs between C libraries and from the exact
// value), and the APEX handlers print every digit of 2^d.
#pragma once

namespace exifac {

// The double nearest 2^d: +inf for d of 1024 or more, 0 for d of -1075 or less (2^-1075 lies
// halfway between 0 and the least subnormal and rounds to the even 0), NaN for a NaN. An integer
// d gives the exact power. Subnormal results are rounded once, at their own precision.
double exp2Rounded(double d);

// The two evaluations between which exp2Rounded chooses, and what they share; -1075 < d < 1024.

// 2^d from a double-double kernel, whose error on 2^(d - k) in [0.99, 2) stays below 2^-69 for
// the integer k taken out. Sets `result` and returns true when that error cannot change the
// rounding; false when 2^d lies too near the midpoint between two doubles, which happens for
// about one d in 100,000.
bool exp2Fast(double d, double& result);

// 2^d in fixed-point arithmetic with 256 fraction bits, rounded from its bits; microseconds.
double exp2Exact(double d);

// 2^a for an integer -1074 <= a <= 1023, built from its bits.
double powerOfTwo(int a);

// The integer nearest to x, ties to even, for |x| < 2^51.
double nearestInteger(double x);

}  // namespace exifac
