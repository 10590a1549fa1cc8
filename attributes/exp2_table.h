// The table of 2^d's kernel.
#pragma once

namespace exifac {

// A value held as hi + lo, |lo| far below |hi|.
struct DoubleDouble {
  double hi;
  double lo;
};

// 2^(j/512) for j = 0 to 511 as hi + lo: hi rounded to 26 bits, so that its product with a
// number of 27 bits is exact, and lo the rest rounded to a double (error below 2^-79).
extern const DoubleDouble kPowersOfTwo[512];

}  // namespace exifac
