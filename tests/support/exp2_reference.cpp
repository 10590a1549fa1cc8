#include "tests/support/exp2_reference.h"

#include <cmath>

namespace exifac::test {
namespace {

constexpr mpfr_prec_t kWideBits = 400;

}  // namespace

Exp2Reference::Exp2Reference() : savedMin_(mpfr_get_emin()), savedMax_(mpfr_get_emax()) {
  mpfr_inits2(53, x_, y_, static_cast<mpfr_ptr>(nullptr));
  mpfr_inits2(kWideBits, wide_, difference_, static_cast<mpfr_ptr>(nullptr));
}

Exp2Reference::~Exp2Reference() {
  mpfr_clears(x_, y_, wide_, difference_, static_cast<mpfr_ptr>(nullptr));
}

double Exp2Reference::rounded(double d) {
  // 2^-1074 has exponent -1073 in MPFR's reading (mantissa in [1/2, 1)); 2^1024 overflows.
  mpfr_set_emin(-1073);
  mpfr_set_emax(1024);
  mpfr_set_d(x_, d, MPFR_RNDN);
  const int inexact = mpfr_exp2(y_, x_, MPFR_RNDN);
  mpfr_subnormalize(y_, inexact, MPFR_RNDN);
  const double result = mpfr_get_d(y_, MPFR_RNDN);
  mpfr_set_emin(savedMin_);
  mpfr_set_emax(savedMax_);
  return result;
}

double Exp2Reference::distanceToMidpoint(double d) {
  const double nearest = rounded(d);
  mpfr_set_d(x_, d, MPFR_RNDN);
  mpfr_exp2(wide_, x_, MPFR_RNDN);
  mpfr_sub_d(difference_, wide_, nearest, MPFR_RNDN);
  // The spacing of the doubles on the side of `nearest` where 2^d lies: 2^-1074 below 2^-1021,
  // else the ulp of its binade, half of it just below a power of two.
  int exponent;
  std::frexp(nearest, &exponent);  // nearest in [2^(exponent-1), 2^exponent)
  int spacing = exponent - 1 < -1021 ? -1074 : exponent - 53;
  if (mpfr_sgn(difference_) < 0 && nearest == std::ldexp(1.0, exponent - 1) && spacing > -1074) {
    --spacing;
  }
  mpfr_abs(difference_, difference_, MPFR_RNDN);
  mpfr_mul_2si(difference_, difference_, -spacing, MPFR_RNDN);
  mpfr_d_sub(difference_, 0.5, difference_, MPFR_RNDN);
  return mpfr_get_d(difference_, MPFR_RNDN);
}

}  // namespace exifac::test
