#!/usr/bin/env bash
# The library, the host tool and every unit, file and corpus test, warnings as errors; 2^d against
# MPFR.
# packages: libmpfr-dev libimage-exiftool-perl
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/lib.sh
EXIFAC_WERROR=ON build_tree build/release -DCMAKE_BUILD_TYPE=Release
[ -x build/release/bin/exifac_exp2_tests ] || {
  echo "the test of 2^d against MPFR was not built: libmpfr-dev missing?"
  exit 1
}
ctest --test-dir build/release --output-on-failure -j "$(nproc)" -LE catalogue
