// MPFR's exact values of 2^d, for the tests of exp2Rounded and the search for hard cases.
#pragma once

#include <mpfr.h>

namespace exifac::test {

// 2^d rounded correctly to a double by MPFR, with double's exponent range, so that subnormal
// results are rounded once at their own precision. Changes MPFR's exponent range while it lives.
class Exp2Reference {
 public:
  Exp2Reference();
  ~Exp2Reference();
  Exp2Reference(const Exp2Reference&) = delete;
  Exp2Reference& operator=(const Exp2Reference&) = delete;

  double rounded(double d);

  // How near the exact 2^d lies to a midpoint between two doubles, in units in the last place of
  // the result: 0.5 when 2^d is a double, near 0 for the values hardest to round.
  double distanceToMidpoint(double d);

 private:
  mpfr_exp_t savedMin_;
  mpfr_exp_t savedMax_;
  mpfr_t x_;
  mpfr_t y_;
  mpfr_t wide_;
  mpfr_t difference_;
};

}  // namespace exifac::test
